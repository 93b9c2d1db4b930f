#include "forms/form.h"

#include "forms/clientcanvas.h"
#include "forms/desktopwindow.h"
#include "forms/formaccessibility.h"
#include "forms/formfont.h"

#include <QMenuBar>
#include <QScrollArea>
#include <QVBoxLayout>

Form::Form(const FormSettings &settings)
    : scrollArea_(new QScrollArea(this)), canvas_(new ClientCanvas), outerPosition_(settings.outerPosition),
      outerSize_(settings.outerSize),
      inTaskbar_(settings.inTaskbar)
{
    exposeFormsAsFrames();
    setObjectName(settings.name);
    setWindowTitle(settings.caption);
    setFont(formFont());

    scrollArea_->setObjectName(QStringLiteral("ClientArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->viewport()->setFocusPolicy(Qt::NoFocus);
    scrollArea_->viewport()->setBackgroundRole(QPalette::Window);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setWidget(canvas_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scrollArea_);

    move(outerPosition_); // the outer frame's corner: Qt places the frame there
    // The size waits until the form is built (or first shown), when the window manager's answer about its
    // frame is in.
    DesktopWindow::requestFrameExtents();
}

// Qt sizes the inside of the frame, so the stored outer size loses what the window manager adds. The frame
// is in device pixels and does not scale with the display; rounding in device pixels keeps the outer size
// exact wherever it can be.
void Form::applyStoredSize()
{
    sized_ = true;
    const QMargins frame = DesktopWindow::frameExtents();
    const qreal ratio = DesktopWindow::deviceRatioAt(outerPosition_);
    const auto inner = [ratio](int outer, int frameSum) { return qRound((outer * ratio - frameSum) / ratio); };
    resize(inner(outerSize_.width(), frame.left() + frame.right()),
           inner(outerSize_.height(), frame.top() + frame.bottom()));
}

QWidget *Form::client() const
{
    return canvas_;
}

void Form::setMenuBar(QMenuBar *menuBar)
{
    layout()->setMenuBar(menuBar);
}

void Form::Show()
{
    if (!isVisible())
        show();
    // Activating an iconified window would restore it; a minimised form stays minimised.
    if (isMinimized())
        return;
    raise();
    activateWindow();
}

void Form::setVisible(bool visible)
{
    if (visible && !sized_)
        applyStoredSize();
    if (visible && !isVisible() && !inTaskbar_)
        DesktopWindow::keepOutOfTaskbar(this); // the window manager forgets it each time the window is hidden
    QWidget::setVisible(visible);
}
