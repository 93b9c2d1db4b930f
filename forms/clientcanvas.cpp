#include "forms/clientcanvas.h"

#include <QChildEvent>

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
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
    if (event->added() || event->removed())
        updateExtent();
    QWidget::childEvent(event);
}

bool ClientCanvas::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        updateExtent();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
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
