/*
 * Looks up the pixel ratio that applies at a logical desktop position.
 */
#include "windowmanager/windowmanager.h"

#include <QGuiApplication>
#include <QScreen>

qreal WindowManager::deviceRatioAt(QPoint logicalPosition)
{
    const QScreen *screen = QGuiApplication::screenAt(logicalPosition);
    // A point outside every screen gives null here.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}
