#include "forms/clientcanvas.h"

#include <QChildEvent>
#include <QMoveEvent>
#include <QResizeEvent>

ClientCanvas::ClientCanvas(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

QSize ClientCanvas::controlsExtent() const
{
    QSize extent(0, 0);
    for (QObject *child : children()) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control->isHidden())
            continue;
        const QRect bounds = control->geometry();
        extent = extent.expandedTo(QSize(bounds.x() + bounds.width(), bounds.y() + bounds.height()));
    }
    return extent;
}

bool ClientCanvas::event(QEvent *event)
{
    const bool result = QWidget::event(event);
    if (event->type() == QEvent::Polish)
        updateExtent();
    return result;
}

void ClientCanvas::childEvent(QChildEvent *event)
{
    // A widget joins hidden (and one given a new parent is hidden too), so only a removal can change the extent.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    if (event->removed())
        updateExtent();
    QWidget::childEvent(event);
}

bool ClientCanvas::eventFilter(QObject *watched, QEvent *event)
{
    auto *control = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Move:
        controlChanged(control, QRect(static_cast<QMoveEvent *>(event)->oldPos(), control->size()));
        break;
    case QEvent::Resize:
        controlChanged(control, QRect(control->pos(), static_cast<QResizeEvent *>(event)->oldSize()));
        break;
    case QEvent::ShowToParent:
        controlChanged(control, QRect());
        break;
    case QEvent::HideToParent:
        updateExtent();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// A form being shown moves, sizes and shows each control once more: the extent is rescanned only where a
// control may have held it, or each of them would scan all the others.
void ClientCanvas::controlChanged(const QWidget *control, const QRect &before)
{
    if (!testAttribute(Qt::WA_WState_Polished) || control->isHidden())
        return;
    const QRect after = control->geometry();
    if (before == after)
        return;
    const QSize extent = minimumSize();
    if (before.isValid()
        && (before.x() + before.width() >= extent.width() || before.y() + before.height() >= extent.height())) {
        updateExtent();
        return;
    }
    const QSize grown = extent.expandedTo(QSize(after.x() + after.width(), after.y() + after.height()));
    if (grown != extent)
        setMinimumSize(grown);
}

void ClientCanvas::updateExtent()
{
    // Nothing reads the extent before the canvas is polished on its way to the screen; a form being built
    // would otherwise rescan its controls for each one it adds, moves and sizes.
    if (!testAttribute(Qt::WA_WState_Polished))
        return;
    const QSize extent = controlsExtent();
    if (extent != minimumSize())
        setMinimumSize(extent);
}
