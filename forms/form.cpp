#include "forms/form.h"

#include "forms/clientcanvas.h"
#include "forms/formaccessibility.h"
#include "forms/formfont.h"
#include "forms/formsapplication.h"
#include "windowsystem/panelrelisting.h"
#include "windowsystem/windowsystem.h"

#include <QEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <chrono>

namespace {

// How long a manager may call a window it maps iconified normal (measured: docs/window-managers.md).
constexpr std::chrono::milliseconds ManagerStateSettles{100};

WindowSystem &windowSystem()
{
    return FormsApplication::windowSystem();
}

} // namespace

Form::Form(const FormSettings &settings)
    : scrollArea_(new QScrollArea(this)), canvas_(new ClientCanvas), outerPosition_(settings.outerPosition),
      outerSize_(settings.outerSize), inTaskbar_(settings.inTaskbar),
      relisting_(std::make_unique<PanelRelisting>(this)), actionsSettled_(new QTimer(this))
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

    // Some window managers publish the actions a window is offered in steps: they are compared once quiet.
    actionsSettled_->setSingleShot(true);
    actionsSettled_->setInterval(std::chrono::milliseconds(250));
    connect(actionsSettled_, &QTimer::timeout, this, &Form::checkOfferedActions);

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
    sizedFor_ = frame;
    appliedSize_ = size;
}

// The client area that holds every control: the menu bar and the extent of the controls under it.
QSize Form::controlsExtent() const
{
    QSize extent = canvas_->controlsExtent();
    if (const QWidget *menuBar = layout()->menuBar())
        extent.rheight() += menuBar->sizeHint().height();
    return extent;
}

// Once per form, when the window manager first publishes the frame of the mapped window: a frame that
// differs from the one the size was worked out for (a late answer, or none) corrects the size, unless the
// user has sized the window meanwhile.
void Form::adoptFrame(QMargins frame)
{
    const quint32 manager = windowSystem().runningManager();
    if ((frameSettled_ && manager == frameSettledUnder_) || !isVisible())
        return;
    frameSettled_ = true;
    frameSettledUnder_ = manager;
    if (frame != sizedFor_ && size() == appliedSize_ && windowState() == Qt::WindowNoState)
        sizeForFrame(frame);
}

// Some window managers take minimising away from a window that is not in the taskbar, since it could not be
// got back. There the form has an entry of its own while it is shown, as the second window of any program
// has, for the rest of the run: from its first mapping where the manager is known to, once measured elsewhere.
void Form::checkOfferedActions()
{
    if (inTaskbar_ || ownEntry_ || !entryOwner_ || !isVisible() || isMinimized())
        return;
    if (windowSystem().offersFewerActions(this, entryOwner_)) {
        ownEntry_ = true;
        settleTaskbarEntry();
    }
}

// Asks for the entry the shown form is to have; where the manager does not follow the request for a mapped
// window, the form is mapped anew with the hint (which managers: docs/window-managers.md).
void Form::settleTaskbarEntry()
{
    windowSystem().setInTaskbar(this, ownEntry_);
    QTimer::singleShot(std::chrono::milliseconds(500), this, [this] {
        if (!isVisible() || isMinimized())
            return;
        if (windowSystem().inTaskbar(this) != ownEntry_
            || (ownEntry_ && windowSystem().offersFewerActions(this, entryOwner_)))
            relisting_->mapAnew();
    });
}

bool Form::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        stateMemory_.noteGeometry(windowState(), geometry(), frameGeometry());
        if (event->type() != QEvent::WindowStateChange)
            break;
        // A minimised form without a taskbar entry could not be got back from the panel: it has one for
        // exactly as long as it is minimised. Where the manager lists every window there is nothing to ask.
        if (!inTaskbar_ && !ownEntry_ && isVisible() && windowSystem().keepsOutOfTaskbar()) {
            if (isMinimized() && relisting_->mappedAnewJustNow()) {
                // Mapped anew as a normal window and iconified by the manager itself: put back as it was.
                setWindowState(windowState() & ~Qt::WindowMinimized);
            } else if (isMinimized()) {
                windowSystem().setInTaskbar(this, true);
                QMetaObject::invokeMethod(
                    this, [this] { relisting_->relist(); }, Qt::QueuedConnection);
            } else if (relisting_->mappedAnewMinimisedJustNow()) {
                // Perhaps the manager's normal moment as it maps a window iconified: taking the entry away
                // then would lose it for good, since a panel may never list an iconic window again.
                QTimer::singleShot(ManagerStateSettles, this, [this] {
                    if (isVisible() && !isMinimized())
                        settleTaskbarEntry();
                });
            } else {
                settleTaskbarEntry();
            }
        }
        break;
    case QEvent::WindowActivate:
        // Restored and in use again. Not on a plain state change, which a manager may report for a moment as
        // it maps a window iconified: the form would be listed again and again.
        relisting_->reset();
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

// A maximised window mapped at its maximised size would have nothing else to go back to, so it is mapped
// at its normal place and maximised once mapped, as a user would: managers asked to map a window maximised
// take that size as its normal one or do not maximise it.
void Form::restoreStateWhenHidden()
{
    const Qt::WindowStates state = stateMemory_.stateWhenHidden();
    const auto normal = stateMemory_.normalPlacement(!sizedFor_.isNull());
    if ((state & Qt::WindowMaximized) && normal) {
        setWindowState(Qt::WindowNoState);
        // Placed by its frame's corner, as when first shown, for managers that put the frame where the window
        // asks to be whatever its gravity. Qt keeps that only while the widget's place is the window's.
        const QRect placed(normal->frame.topLeft(), normal->geometry.size());
        setGeometry(placed);
        windowHandle()->resize(placed.size());
        windowHandle()->setFramePosition(placed.topLeft());
        windowSystem().whenMapped(this, [this, state] {
            QMetaObject::invokeMethod(
                this,
                [this, state] {
                    if (isVisible() && !isMinimized())
                        setWindowState(state);
                },
                Qt::QueuedConnection);
        });
    } else if (state && windowState() != state) {
        setWindowState(state);
    }
}

void Form::setVisible(bool visible)
{
    if (visible && relisting_->holdsMapping())
        return; // mapped again once the window manager has let go of it
    if (!visible && isVisible())
        stateMemory_.noteHidden(windowState(), geometry(), frameGeometry());
    if (visible && !isVisible()) {
        if (!sized_)
            applyOuterSize();
        stateMemory_.noteShown();
        restoreStateWhenHidden();
        windowSystem().setInitialState(this, isMinimized());
        // Until it has painted, the window shows its background rather than what was on the screen there.
        windowSystem().setBackground(this, palette().color(QPalette::Window));
        if (!inTaskbar_) {
            // Decided before the mapping, for the actions to be there from the first showing, with no blink.
            ownEntry_ = ownEntry_ || windowSystem().takesMinimiseWithoutEntry();
            windowSystem().setInTaskbar(this, ownEntry_ || isMinimized()); // forgotten once hidden
            if (!ownEntry_)
                windowSystem().watchAllowedActions(this, [this] { actionsSettled_->start(); });
        }
        if (!frameSettled_)
            windowSystem().watchFrameExtents(this, [this](QMargins frame) { adoptFrame(frame); });
    }
    QWidget::setVisible(visible);
}
