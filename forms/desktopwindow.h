#pragma once

#include <QMargins>
#include <QPoint>

class QWidget;

// What a form needs from the window manager beyond Qt's portable API. Does nothing off X11.
namespace DesktopWindow {

// The frame the window manager puts around a normal sizeable window, in device pixels, learnt once before
// any form is mapped; zero without a window manager that answers _NET_REQUEST_FRAME_EXTENTS in time.
QMargins frameExtents();

// Device pixels per logical pixel on the screen that holds the point.
qreal deviceRatioAt(QPoint logicalPosition);

// Asks the window manager to leave the window out of the taskbar; call before each mapping.
void keepOutOfTaskbar(QWidget *window);

} // namespace DesktopWindow
