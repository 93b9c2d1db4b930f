#pragma once

#include <QByteArray>

// Which Qt platform to ask for. The windows' fixed positions only hold on X11, so a Wayland session
// with XWayland runs the program on X11; without XWayland it runs on Wayland and the compositor places
// the windows. A platform the user names in QT_QPA_PLATFORM is left alone. Empty: let Qt decide.
struct SessionDisplays
{
    QByteArray requestedPlatform; // QT_QPA_PLATFORM
    QByteArray waylandDisplay;    // WAYLAND_DISPLAY
    QByteArray x11Display;        // DISPLAY
};

QByteArray choosePlatform(const SessionDisplays &session);

// Applies the choice for this process; call before the application object exists.
void preferPlatformForPositions();
