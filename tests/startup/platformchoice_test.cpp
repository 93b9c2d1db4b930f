/*
 * Checks which Qt platform name choosePlatform returns for a requested platform, a Wayland display
 * and an X11 display, handed over as plain values. An empty result means that no name is chosen.
 */
#include "startup/platformchoice.h"

#include <QTest>

class PlatformChoiceTest : public QObject
{
    Q_OBJECT

private slots:
    void choice_data()
    {
        QTest::addColumn<QByteArray>("requested");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x11");
        QTest::addColumn<QByteArray>("chosen");
        QTest::newRow("X11 session") << QByteArray() << QByteArray() << QByteArray(":0") << QByteArray();
        // With both displays present xcb wins; "wayland" is chosen only when the X11 display is
        // empty.
        QTest::newRow("Wayland with XWayland")
            << QByteArray() << QByteArray("wayland-0") << QByteArray(":1") << QByteArray("xcb");
        QTest::newRow("Wayland only") << QByteArray() << QByteArray("wayland-0") << QByteArray()
                                      << QByteArray("wayland");
        // Any request gives an empty result, even with both displays set, so that the user's own
        // choice stands.
        QTest::newRow("user asks for Wayland")
            << QByteArray("wayland") << QByteArray("wayland-0") << QByteArray(":1") << QByteArray();
        QTest::newRow("user asks for offscreen")
            << QByteArray("offscreen") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("no display at all") << QByteArray() << QByteArray() << QByteArray() << QByteArray();
    }

    void choice()
    {
        QFETCH(QByteArray, requested);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x11);
        QFETCH(QByteArray, chosen);
        // The braces fill the values by position.
        QCOMPARE(choosePlatform({requested, wayland, x11}), chosen);
    }
};

QTEST_GUILESS_MAIN(PlatformChoiceTest)
#include "platformchoice_test.moc"
