#include "startup/screendrawing.h"

#include "startup/applicationidentity.h"
#include "startup/startupmessages.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <QtMessageHandler>

#include <cstdio>

namespace {

QtMessageHandler passTo = nullptr;

// Where Qt cannot draw, the backing store's own first painter complains as it begins: the probe's doing,
// not the user's concern.
void dropPainterComplaints(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.startsWith(QLatin1String("QPainter::")))
        passTo(type, context, text);
}

bool screenTakesDrawing()
{
    passTo = qInstallMessageHandler(dropPainterComplaints);
    QWindow window;
    window.resize(1, 1);
    window.create(); // the native window, with the visual Qt picks for the forms too; never mapped
    QBackingStore store(&window);
    store.resize(window.size());
    const QRegion area(0, 0, 1, 1);
    store.beginPaint(area);
    const QPaintDevice *device = store.paintDevice();
    const bool drawable = device && device->paintEngine();
    store.endPaint();
    qInstallMessageHandler(passTo);
    return drawable;
}

} // namespace

bool requireDrawableScreen(const ApplicationIdentity &identity)
{
    if (screenTakesDrawing())
        return true;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QString line = QString::fromUtf8(identity.undrawableScreenMessage).arg(screen ? screen->depth() : 0);
    std::fprintf(stderr, "%s: %s\n", qPrintable(programFileTitle(identity)), qPrintable(line));
    std::fflush(stderr);
    return false;
}
