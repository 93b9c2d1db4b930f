#pragma once

#include <QByteArray>
#include <QColor>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class QCoreApplication;
class QWidget;

// What a form needs from the window manager beyond Qt's portable API: X11's where Qt speaks xcb, a portable
// one (Qt's API alone, the requests doing nothing) elsewhere. One per application object, a child of it.
class WindowSystem : public QObject
{
    Q_OBJECT

public:
    // The one for the platform Qt runs on, decided at run time (xcb compiled in, the program may still be on
    // Wayland or offscreen), made a child of the application object, which must outlive it: the X11 one
    // speaks on Qt's connection until it goes.
    static std::unique_ptr<WindowSystem> create(QCoreApplication *application);

    // The application object's; one that made none (a test's plain QApplication) is given the portable one.
    static WindowSystem &of(QCoreApplication *application);

    // Asks the window manager, without waiting, what frame it puts around a normal sizeable window. Start-up
    // sends it early, so the answer is there by the time the first form is sized.
    virtual void requestFrameExtents() = 0;

    // That frame in device pixels: zero without a window manager, nothing when one that says it answers has
    // not answered within a short bound (some never do). Learnt once.
    virtual std::optional<QMargins> frameExtents() = 0;

    // Calls onFrame with the frame, in device pixels, each time the window manager publishes the one it put
    // around window (_NET_FRAME_EXTENTS), from the event loop; where it publishes none, with the frame it
    // drew, each time the window is mapped. Call again after the native window is remade.
    virtual void watchFrameExtents(QWidget *window, std::function<void(QMargins)> onFrame) = 0;

    // Calls onChange, from the event loop, each time the window manager changes the actions it offers for the
    // window (_NET_WM_ALLOWED_ACTIONS: minimise, maximise, close...).
    virtual void watchAllowedActions(QWidget *window, std::function<void()> onChange) = 0;

    // Whether the window manager offers window fewer actions than other (some take minimising away from a
    // window without a taskbar entry); false while either has none published.
    virtual bool offersFewerActions(QWidget *window, QWidget *other) = 0;

    // Whether the running window manager is one known to take minimising away from a window without a taskbar
    // entry, by the name it gives itself (read anew each time: a manager may have replaced it); false for one
    // not known, whose offer is only seen once the window is mapped.
    virtual bool takesMinimiseWithoutEntry() = 0;

    // The running window manager, as the window it names itself on (0 where none runs): another one, even the
    // same program started again, draws a frame of its own.
    virtual quint32 runningManager() = 0;

    // Gives the native window the colour as its background, which the X server shows where the window has not
    // been painted yet, instead of what was on the screen there.
    virtual void setBackground(QWidget *window, QColor colour) = 0;

    // Calls then, once, from the event loop, when the window manager has let go of the window that was just
    // hidden (ICCCM: its WM_STATE is Withdrawn or gone, or it is handed back to the root); only then may the
    // window be mapped as a new one.
    virtual void whenWithdrawn(QWidget *window, std::function<void()> then) = 0;

    // Calls then, once, from the event loop, when the window is next mapped (at once off X11).
    virtual void whenMapped(QWidget *window, std::function<void()> then) = 0;

    // Drops what was to be called for the window; call before it goes.
    virtual void forget(QWidget *window) = 0;

    // Device pixels per logical pixel on the screen that holds the point.
    qreal deviceRatioAt(QPoint logicalPosition) const;

    // Shows the window without taking the activation from the window that has it.
    void showWithoutActivating(QWidget *window) const;

    // Gives the window a taskbar entry or takes it away: a request to the window manager while it manages the
    // window, the hint for the next mapping while it does not.
    virtual void setInTaskbar(QWidget *window, bool inTaskbar) = 0;

    // Whether the window has a taskbar entry: no skip flag in its state as the window manager keeps it.
    virtual bool inTaskbar(QWidget *window) = 0;

    // Whether the window manager keeps a window that asks for it out of the taskbar (it lists the skip flag
    // among what it supports); false without one, where every window is listed or none.
    virtual bool keepsOutOfTaskbar() = 0;

    // Whether the window is on the screen now, as the X server has it: mapped and viewable, not iconified
    // (ICCCM's WM_STATE). Qt may not have heard yet of the window manager's taking it away.
    virtual bool isOnScreen(QWidget *window) = 0;

    // Sets the state the unmapped window is to be mapped in (ICCCM's initial state): Qt leaves it out, and
    // some window managers (KWin) map a minimised window as a normal one without it.
    virtual void setInitialState(QWidget *window, bool iconic) = 0;

    // Asks the window manager to size the mapped window's client area (device pixels) and leave its place
    // alone; false where the request was not sent (no such request, no native window, a failed connection),
    // for Qt's resize to do. Qt's resize sends a place too, which some window managers take as the client's
    // rather than the frame's.
    virtual bool resizeInPlace(QWidget *window, QSize nativeSize) = 0;

    // The accessibility bus's address the display publishes on the root window (AT_SPI_BUS); empty when none.
    virtual QByteArray accessibilityBusAddress() = 0;

protected:
    explicit WindowSystem(QObject *application) : QObject(application) {}
};
