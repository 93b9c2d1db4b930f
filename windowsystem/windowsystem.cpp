#include "windowsystem/windowsystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

qreal WindowManager::deviceRatioAt(QPoint logicalPosition)
{
    const QScreen *screen = QGuiApplication::screenAt(logicalPosition);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void WindowManager::showWithoutActivating(QWidget *window)
{
    // Qt's widget attribute does not reach a native window made before it was set.
    QWindow *handle = window->windowHandle();
    if (handle)
        handle->setProperty("_q_showWithoutActivating", true);
    window->setVisible(true);
    if (handle)
        handle->setProperty("_q_showWithoutActivating", QVariant());
}
