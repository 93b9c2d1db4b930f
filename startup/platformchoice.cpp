/*
 * Sets QT_QPA_PLATFORM for this process only when a Wayland display is named and no platform was
 * requested; an unset variable counts the same as an empty one.
 */
#include "startup/platformchoice.h"

#include <QtGlobal>

QByteArray choosePlatform(const SessionDisplays &session)
{
    if (!session.requestedPlatform.isEmpty() || session.waylandDisplay.isEmpty())
        return {};
    return session.x11Display.isEmpty() ? QByteArrayLiteral("wayland") : QByteArrayLiteral("xcb");
}

void preferPlatformForPositions()
{
    const QByteArray platform
        = choosePlatform({qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY")});
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}
