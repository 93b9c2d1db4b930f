#include "windowsystem/windowsystem.h"

#include "windowsystem/windowsystems.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

std::unique_ptr<WindowSystem> WindowSystem::create(QCoreApplication *application)
{
#ifdef WINDOWSYSTEM_X11
    if (auto x11 = makeX11WindowSystem(application))
        return x11;
#endif
    return makePortableWindowSystem(application);
}

WindowSystem &WindowSystem::of(QCoreApplication *application)
{
    if (auto *made = application->findChild<WindowSystem *>(QString(), Qt::FindDirectChildrenOnly))
        return *made;
    // Owned by the application object: nothing of it outlives the platform.
    return *makePortableWindowSystem(application).release();
}

qreal WindowSystem::deviceRatioAt(QPoint logicalPosition) const
{
    const QScreen *screen = QGuiApplication::screenAt(logicalPosition);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

void WindowSystem::showWithoutActivating(QWidget *window) const
{
    // Qt's widget attribute does not reach a native window made before it was set.
    QWindow *handle = window->windowHandle();
    if (handle)
        handle->setProperty("_q_showWithoutActivating", true);
    window->setVisible(true);
    if (handle)
        handle->setProperty("_q_showWithoutActivating", QVariant());
}
