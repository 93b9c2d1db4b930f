#include "forms/form.h"

#include "forms/clientcanvas.h"
#include "forms/formaccessibility.h"
#include "forms/formfont.h"
#include "forms/formsapplication.h"
#include "windowsystem/windowsystem.h"

#include <QEvent>
#include <QMenuBar>
#include <QMetaObject>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>

namespace {

WindowSystem &windowSystem()
{
    return FormsApplication::windowSystem();
}

} // namespace

Form::Form(const FormSettings &settings)
    : scrollArea_(new QScrollArea(this)), canvas_(new ClientCanvas), outerPosition_(settings.outerPosition),
      outerSize_(settings.outerSize), inTaskbar_(settings.inTaskbar), policy_(settings.inTaskbar),
      timers_(this, [this](FormWindowPolicy::Timer timer) { carryOut(policy_.timerExpired(policyNow(), timer)); })
{
    exposeFormsAsWindows();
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
    windowSystem().requestFrameExtents();
}

Form::~Form()
{
    windowSystem().forget(this);
}

void Form::applyOuterSize()
{
    sized_ = true;
    // A window manager that has not answered yet is given no frame for now; the real one is adopted once
    // it is published for the mapped window.
    sizeForFrame(windowSystem().frameExtents().value_or(QMargins()));
}

// Qt sizes the inside of the frame, so the outer size loses what the window manager adds. The frame
// is in device pixels and does not scale with the display; rounding in device pixels keeps the outer size
// exact wherever it can be.
void Form::sizeForFrame(QMargins frame)
{
    const qreal ratio = windowSystem().deviceRatioAt(outerPosition_);
    const auto inner = [ratio](int outer, int frameSum) { return qRound((outer * ratio - frameSum) / ratio); };
    const QSize fromOuter(inner(outerSize_.width(), frame.left() + frame.right()),
                          inner(outerSize_.height(), frame.top() + frame.bottom()));
    const QSize size = fromOuter.expandedTo(controlsExtent());
    if (!isVisible() || !windowSystem().resizeInPlace(this, (QSizeF(size) * ratio).toSize()))
        resize(size);
    policy_.sized(frame, size);
}

// The client area that holds every control: the menu bar and the extent of the controls under it.
QSize Form::controlsExtent() const
{
    QSize extent = canvas_->controlsExtent();
    if (const QWidget *menuBar = layout()->menuBar())
        extent.rheight() += menuBar->sizeHint().height();
    return extent;
}

bool Form::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        policy_.geometryChanged(windowState(), geometry(), frameGeometry());
        break;
    case QEvent::WindowStateChange:
        policy_.geometryChanged(windowState(), geometry(), frameGeometry());
        if (policy_.entry() == FormWindowPolicy::Entry::Shared && isVisible())
            identifyManager();
        carryOut(policy_.stateChanged(policyNow(), windowState()));
        break;
    case QEvent::WindowActivate:
        policy_.activated();
        break;
    case QEvent::WindowDeactivate:
        policy_.deactivated();
        break;
    default:
        break;
    }
    return QWidget::event(event);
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

// What is done about the window manager is the policy's (why: docs/window-managers.md); the form carries
// its requests out and tells it what it hears.
void Form::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        if (!sized_)
            applyOuterSize();
        identifyManager();
        carryOut(policy_.showRequested(policyNow())); // held while a relisting waits for the manager
        return;
    }
    if (!visible && isVisible())
        policy_.hidden(windowState(), geometry(), frameGeometry());
    else if (!visible)
        policy_.hideRequested();
    QWidget::setVisible(visible);
}

void Form::identifyManager()
{
    policy_.managerIdentified({.id = windowSystem().runningManager(),
                               .takesMinimiseWithoutEntry = windowSystem().takesMinimiseWithoutEntry(),
                               .keepsOutOfTaskbar = windowSystem().keepsOutOfTaskbar()});
}

bool Form::offersFewerActions()
{
    return entryOwner_ && windowSystem().offersFewerActions(this, entryOwner_);
}

void Form::carryOut(const FormWindowPolicy::Requests &requests)
{
    for (const FormWindowPolicy::Request &request : requests)
        carryOut(request);
}

void Form::carryOut(const FormWindowPolicy::Request &request)
{
    using Kind = FormWindowPolicy::Request::Kind;
    switch (request.kind) {
    case Kind::SetInTaskbar:
        windowSystem().setInTaskbar(this, request.flag);
        break;
    case Kind::SetInitialState:
        windowSystem().setInitialState(this, request.flag);
        break;
    case Kind::SetState:
        setWindowState(request.states);
        break;
    case Kind::PlaceNormal:
        // Qt keeps the frame's corner only while the widget's place is the window's.
        setGeometry(request.placement);
        windowHandle()->resize(request.placement.size());
        windowHandle()->setFramePosition(request.placement.topLeft());
        break;
    case Kind::WatchMapping:
        windowSystem().whenMapped(this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { carryOut(policy_.mapped(policyNow())); }, Qt::QueuedConnection);
        });
        break;
    case Kind::WatchAllowedActions:
        windowSystem().watchAllowedActions(this, [this] { carryOut(policy_.actionsChanged(policyNow())); });
        break;
    case Kind::WatchFrameExtents:
        windowSystem().watchFrameExtents(this, [this](QMargins frame) {
            identifyManager();
            carryOut(policy_.frameKnown(policyNow(), frame, size()));
        });
        break;
    case Kind::Map:
        // Until it has painted, the window shows its background rather than what was on the screen there.
        windowSystem().setBackground(this, palette().color(QPalette::Window));
        QWidget::setVisible(true);
        policy_.shown(policyNow());
        break;
    case Kind::Withdraw:
        setVisible(false);
        // Out of the native event filter: Qt has yet to see the withdrawal itself.
        windowSystem().whenWithdrawn(this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { carryOut(policy_.withdrawn(policyNow())); }, Qt::QueuedConnection);
        });
        break;
    case Kind::MapAgain:
        if (request.flag)
            setVisible(true);
        else
            windowSystem().showWithoutActivating(this);
        if (request.raise && isVisible() && !isMinimized()) {
            raise();
            activateWindow();
        }
        break;
    case Kind::CheckActions:
        carryOut(policy_.actionsFewer(policyNow(), offersFewerActions()));
        break;
    case Kind::CheckEntry:
        carryOut(policy_.entryChecked(policyNow(), windowSystem().inTaskbar(this), offersFewerActions()));
        break;
    case Kind::ResizeForFrame:
        sizeForFrame(request.frame);
        break;
    case Kind::StartTimer:
        timers_.start(request.timer, request.duration);
        break;
    case Kind::StopTimer:
        timers_.stop(request.timer);
        break;
    }
}
