#pragma once

#include <QByteArray>
#include <QColor>
#include <QMargins>
#include <QPoint>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

// What a form needs from the window manager beyond Qt's portable API. Does nothing off X11.
namespace WindowManager {

// Asks the window manager, without waiting, what frame it puts around a normal sizeable window. Start-up
// sends it early, so the answer is there by the time the first form is sized.
void requestFrameExtents();

// That frame in device pixels: zero without a window manager, nothing when one that says it answers has
// not answered within a short bound (some never do). Learnt once.
std::optional<QMargins> frameExtents();

// Calls onFrame with the frame, in device pixels, each time the window manager publishes the one it put
// around window (_NET_FRAME_EXTENTS), from the event loop; where it publishes none, with the frame it drew,
// each time the window is mapped. Call again after the native window is remade.
void watchFrameExtents(QWidget *window, std::function<void(QMargins)> onFrame);

// Calls onChange, from the event loop, each time the window manager changes the actions it offers for the
// window (_NET_WM_ALLOWED_ACTIONS: minimise, maximise, close...).
void watchAllowedActions(QWidget *window, std::function<void()> onChange);

// Whether the window manager offers window fewer actions than other (some take minimising away from a
// window without a taskbar entry); false while either has none published.
bool offersFewerActions(QWidget *window, QWidget *other);

// Whether the running window manager is one known to take minimising away from a window without a taskbar
// entry, by the name it gives itself (read anew each time: a manager may have replaced it); false for one not
// known, whose offer is only seen once the window is mapped.
bool takesMinimiseWithoutEntry();

// The running window manager, as the window it names itself on (0 where none runs): another one, even the
// same program started again, draws a frame of its own.
quint32 runningManager();

// Gives the native window the colour as its background, which the X server shows where the window has not
// been painted yet, instead of what was on the screen there.
void setBackground(QWidget *window, QColor colour);

// Calls then, once, from the event loop, when the window manager has let go of the window that was just
// hidden (ICCCM: its WM_STATE is Withdrawn or gone, or it is handed back to the root); only then may the
// window be mapped as a new one.
void whenWithdrawn(QWidget *window, std::function<void()> then);

// Calls then, once, from the event loop, when the window is next mapped (at once off X11).
void whenMapped(QWidget *window, std::function<void()> then);

// Drops what was to be called for the window; call before it goes.
void forget(QWidget *window);

// Device pixels per logical pixel on the screen that holds the point.
qreal deviceRatioAt(QPoint logicalPosition);

// Shows the window without taking the activation from the window that has it.
void showWithoutActivating(QWidget *window);

// Gives the window a taskbar entry or takes it away: a request to the window manager while it manages the
// window, the hint for the next mapping while it does not.
void setInTaskbar(QWidget *window, bool inTaskbar);

// Whether the window has a taskbar entry: no skip flag in its state as the window manager keeps it.
bool inTaskbar(QWidget *window);

// Whether the window manager keeps a window that asks for it out of the taskbar (it lists the skip flag
// among what it supports); false without one, where every window is listed or none.
bool keepsOutOfTaskbar();

// Whether the window is on the screen now, as the X server has it: mapped and viewable, not iconified
// (ICCCM's WM_STATE). Qt may not have heard yet of the window manager's taking it away.
bool isOnScreen(QWidget *window);

// Sets the state the unmapped window is to be mapped in (ICCCM's initial state): Qt leaves it out, and
// some window managers (KWin) map a minimised window as a normal one without it.
void setInitialState(QWidget *window, bool iconic);

// Asks the window manager to size the mapped window's client area (device pixels) and leave its place
// alone; false where the request was not sent (no such request, no native window, a failed connection),
// for Qt's resize to do. Qt's resize sends a place too, which some window managers take as the client's
// rather than the frame's.
bool resizeInPlace(QWidget *window, QSize nativeSize);

// The accessibility bus's address the display publishes on the root window (AT_SPI_BUS); empty when none.
QByteArray accessibilityBusAddress();

} // namespace WindowManager
