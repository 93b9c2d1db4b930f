/*
 * Feeds made-up values to the two steps that find an ibus daemon: ibusAddressFile turns the
 * settings into a file path, and readIbusBus turns a file's bytes into an address and a process
 * id. Both get their input as arguments, so the tests set no variable and write no file. The steps
 * are tested apart: no path from the first reaches the second.
 */
#include "startup/inputmethodprobe.h"

#include <QTest>

// Where Qt's ibus input context reads the bus's address, and what it takes from that file: a probe that read
// another file, or another line, would ask a bus the plugin never connects to.
class InputMethodProbeTest : public QObject
{
    Q_OBJECT

private slots:
    void addressFileIsWhereThePluginLooks_data()
    {
        QTest::addColumn<QByteArray>("addressFile");
        QTest::addColumn<QByteArray>("waylandDisplay");
        QTest::addColumn<QByteArray>("x11Display");
        QTest::addColumn<QString>("expected");
        const QByteArray none; // unset
        const QString bus = QStringLiteral("/home/u/.config/ibus/bus/");
        // The file name is built from the display: an empty host becomes "unix" and the screen
        // after the dot is dropped, so ":3.1" gives unix-3 and "box:12.0" gives box-12.
        QTest::newRow("X11 display") << none << none << QByteArray(":3") << bus + "m1-unix-3";
        QTest::newRow("its second screen") << none << none << QByteArray(":3.1") << bus + "m1-unix-3";
        QTest::newRow("on another host") << none << none << QByteArray("box:12.0") << bus + "m1-box-12";
        // Without a display the name still ends in its hyphen.
        QTest::newRow("no display") << none << none << none << bus + "m1-unix-";
        // The Wayland name goes in whole, and ":3" is ignored.
        QTest::newRow("Wayland before X11")
            << none << QByteArray("wayland-1") << QByteArray(":3") << bus + "m1-unix-wayland-1";
        // A file named outright comes back unchanged, whatever the displays say.
        QTest::newRow("the file named") << QByteArray("/run/ibus-address") << QByteArray("wayland-1")
                                        << QByteArray(":3") << QStringLiteral("/run/ibus-address");
    }

    void addressFileIsWhereThePluginLooks()
    {
        QFETCH(QByteArray, addressFile);
        QFETCH(QByteArray, waylandDisplay);
        QFETCH(QByteArray, x11Display);
        QFETCH(QString, expected);
        // The three values share one type, so a swapped pair would still compile.
        QCOMPARE(ibusAddressFile({addressFile, waylandDisplay, x11Display}, QStringLiteral("/home/u/.config"), "m1"),
                 expected);
    }

    void addressFileIsRead_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<int>("pid");
        // The second comment line holds IBUS_ADDRESS too, and the address has '=' signs of its
        // own.
        QTest::newRow("as ibus-daemon writes it")
            << QByteArray("# This file is created by ibus-daemon, please do not modify it.\n"
                          "# If the IBUS_ADDRESS environment variable is set, it will\n"
                          "IBUS_ADDRESS=unix:abstract=/tmp/ibus/dbus-Ec,guid=6501\nIBUS_DAEMON_PID=29858\n")
            << QByteArray("unix:abstract=/tmp/ibus/dbus-Ec,guid=6501") << 29858;
        QTest::newRow("blanks around the lines")
            << QByteArray("  IBUS_ADDRESS=unix:path=/b \r\n\tIBUS_DAEMON_PID=7 \n") << QByteArray("unix:path=/b") << 7;
        // A missing process id reads as -1 and leaves the address usable.
        QTest::newRow("no process id") << QByteArray("IBUS_ADDRESS=unix:path=/b\n") << QByteArray("unix:path=/b") << -1;
        QTest::newRow("empty") << QByteArray() << QByteArray() << -1;
    }

    void addressFileIsRead()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, address);
        QFETCH(int, pid);
        const IbusBus bus = readIbusBus(file);
        QCOMPARE(bus.address, address);
        QCOMPARE(bus.daemonPid, pid);
    }
};

QTEST_GUILESS_MAIN(InputMethodProbeTest)
#include "inputmethodprobe_test.moc"
