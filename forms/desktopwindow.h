#pragma once

#include <QMargins>
#include <QPoint>

class QWidget;

// What a form needs from the window manager beyond Qt's portable API. Does nothing off X11.
namespace DesktopWindow {

// Asks the window manager, without waiting, what frame it puts around a normal sizeable window. Start-up
// sends it early, so the answer is there by the time the first form is sized.
void requestFrameExtents();

// That frame in device pixels, learnt once before any form is mapped; zero without a window manager that
// answers _NET_REQUEST_FRAME_EXTENTS in time.
QMargins frameExtents();

// Device pixels per logical pixel on the screen that holds the point.
qreal deviceRatioAt(QPoint logicalPosition);

// Asks the window manager to leave the window out of the taskbar; call before each mapping.
void keepOutOfTaskbar(QWidget *window);

} // namespace DesktopWindow
