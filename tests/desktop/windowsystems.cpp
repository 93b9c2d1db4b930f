// Two application objects, one after the other in one process, each on an X display of its own with another
// window manager: each one's window system learns its own manager's frame and hears of its own windows, as
// nothing of the first outlives it. FIRST_DISPLAY, FIRST_XAUTHORITY, SECOND_DISPLAY and SECOND_XAUTHORITY
// name the displays.

#include "windowsystem/windowsystem.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <optional>

class WindowSystemsTest : public QObject
{
    Q_OBJECT

private slots:
    void learnsAndWatchesItsOwnDisplay();
};

void WindowSystemsTest::learnsAndWatchesItsOwnDisplay()
{
    const auto system = WindowSystem::create(qApp);
    QVERIFY2(system->runningManager() != 0, "not the X11 window system, or no window manager seen");
    const std::optional<QMargins> learnt = system->frameExtents();
    QVERIFY2(learnt, "the window manager did not answer the frame request");

    QWidget window;
    window.resize(200, 100);
    bool mapped = false;
    std::optional<QMargins> published;
    system->whenMapped(&window, [&mapped] { mapped = true; });
    system->watchFrameExtents(&window, [&published](QMargins frame) { published = frame; });
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(mapped, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(published.has_value(), 10000);
    QCOMPARE(*learnt, *published);
    system->forget(&window);
}

int main(int argc, char **argv)
{
    int status = 0;
    for (const QByteArray prefix : {"FIRST_", "SECOND_"}) {
        qputenv("DISPLAY", qgetenv(prefix + "DISPLAY"));
        qputenv("XAUTHORITY", qgetenv(prefix + "XAUTHORITY"));
        QApplication application(argc, argv);
        WindowSystemsTest test;
        status |= QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "windowsystems.moc"
