#include "windowsystem/windowsystem.h"

#include <QWidget>

// Built without X11: no window manager to ask, and Qt's portable API is all there is.
void WindowManager::requestFrameExtents() {}
std::optional<QMargins> WindowManager::frameExtents()
{
    return QMargins();
}
void WindowManager::watchFrameExtents(QWidget *, std::function<void(QMargins)>) {}
void WindowManager::whenWithdrawn(QWidget *, std::function<void()> then)
{
    then();
}
void WindowManager::whenMapped(QWidget *, std::function<void()> then)
{
    then();
}
void WindowManager::forget(QWidget *) {}
bool WindowManager::inTaskbar(QWidget *)
{
    return true;
}
bool WindowManager::keepsOutOfTaskbar()
{
    return false;
}
bool WindowManager::isOnScreen(QWidget *window)
{
    return window->isVisible() && !window->isMinimized();
}
void WindowManager::setInitialState(QWidget *, bool) {}
void WindowManager::setInTaskbar(QWidget *, bool) {}
bool WindowManager::resizeInPlace(QWidget *, QSize)
{
    return false;
}
QByteArray WindowManager::accessibilityBusAddress()
{
    return {};
}
void WindowManager::watchAllowedActions(QWidget *, std::function<void()>) {}
bool WindowManager::offersFewerActions(QWidget *, QWidget *)
{
    return false;
}
bool WindowManager::takesMinimiseWithoutEntry()
{
    return false;
}
quint32 WindowManager::runningManager()
{
    return 0;
}
void WindowManager::setBackground(QWidget *, QColor) {}
