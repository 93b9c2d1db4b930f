#pragma once

#include <QMargins>

class QWidget;

// What a form needs from the window manager beyond Qt's portable API. Does nothing off X11.
namespace DesktopWindow {

// The frame the window manager puts around a normal sizeable window, learnt once before any form is
// mapped; zero without a window manager that answers _NET_REQUEST_FRAME_EXTENTS in time.
QMargins frameExtents();

// Asks the window manager to leave the window out of the taskbar; call before each mapping.
void keepOutOfTaskbar(QWidget *window);

} // namespace DesktopWindow
