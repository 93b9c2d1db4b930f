/*
 * Tests the application object's handling of forms from creation to the end of the run, and the
 * window icon it sets. One application, made in main, serves all cases in turn. A case that
 * creates forms queues its actions on timers, enters the loop through runBounded and expects
 * status 0; as the end of a run destroys the forms, the next case can start with a main form of
 * its own. The icon cases check the file's bytes, the decoder against Qt's, and that setting the
 * icon loaded no image plugin.
 */
#include "forms/form.h"
#include "forms/formsapplication.h"
#include "startup/iconresource.h"
#include "tests/support/forms.h"

#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <utility>

namespace {

// An unreadable file gives an empty array, which the size check in iconFileLayout then reports.
QByteArray mainIconFile()
{
    QFile file(QStringLiteral(MAINICON_PATH));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Linux lists here each file mapped into the process, shared libraries and plugins included, so a
// loaded plugin shows by its path.
QByteArray mappedFiles()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
}

} // namespace

class FormsApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void titleIsTheProgramFileName();
    void firstFormIsTheMainForm();
    void closingTheMainFormEndsRunAndDestroysTheForms();
    void closingAnotherFormOnlyHidesIt();
    void sessionQuitEndsRun();
    void terminationSignalsEndRun_data();
    void terminationSignalsEndRun();
    void iconFileLayout();
    void iconReadsAsQtReadsIt();
    void iconReadWithoutImagePlugins();

private:
    // Filled when main constructs the test, after the application object and before the cases run.
    // It cannot be read later: iconReadsAsQtReadsIt decodes through Qt, which may load the very
    // plugin whose absence is checked.
    const QByteArray mappedOnceIconSet_ = mappedFiles(); // before any case reads an image
};

void FormsApplicationTest::titleIsTheProgramFileName()
{
    QCOMPARE(app()->title(), QStringLiteral("formsapplication_test"));
}

void FormsApplicationTest::firstFormIsTheMainForm()
{
    PlainForm *first = nullptr;
    PlainForm *second = nullptr;
    app()->CreateForm(first);
    app()->CreateForm(second);
    QVERIFY(first && second);
    QCOMPARE(app()->mainForm(), first);
    QVERIFY(first->testAttribute(Qt::WA_WState_Created)); // its native window exists, hidden
    QVERIFY(!second->testAttribute(Qt::WA_WState_Created));
    QVERIFY(!first->isVisible());
    QVERIFY(!second->isVisible());
    QCOMPARE(first->windowIconText(), app()->title());

    // The run serves only to end: closing the main form clears both forms away before the next
    // case.
    QTimer::singleShot(0, first, [first] { first->close(); });
    QCOMPARE(runBounded(), std::optional(0));
}

void FormsApplicationTest::closingTheMainFormEndsRunAndDestroysTheForms()
{
    PlainForm *main = nullptr;
    PlainForm *other = nullptr;
    app()->CreateForm(main);
    app()->CreateForm(other);
    // These watch the objects themselves, while main and other are the variables CreateForm
    // filled; the case checks both, as a variable could still hold the address of a destroyed
    // form.
    QPointer<PlainForm> mainAlive(main), otherAlive(other);
    bool shownWhenClosed = false;
    // Starts as true, the opposite of what is expected, so a close that never ran fails the case
    // too.
    bool closeAccepted = true;
    QTimer::singleShot(0, other, [&] {
        other->Show();
        QTimer::singleShot(50, main, [&] {
            shownWhenClosed = main->isVisible() && other->isVisible();
            closeAccepted = main->close();
        });
    });
    QCOMPARE(runBounded(), std::optional(0));
    QVERIFY(shownWhenClosed);
    QVERIFY(!closeAccepted); // not hidden: the program ends instead
    QVERIFY(mainAlive.isNull());
    QVERIFY(otherAlive.isNull());
    QVERIFY2(!main && !other, "a reference names a destroyed form");
}

void FormsApplicationTest::closingAnotherFormOnlyHidesIt()
{
    PlainForm *main = nullptr;
    PlainForm *other = nullptr;
    app()->CreateForm(main);
    app()->CreateForm(other);
    // One entry per round, so the comparison with three trues also proves that all three rounds
    // ran.
    QList<bool> accepted, hidden;
    bool stillRunning = false;
    QTimer::singleShot(0, other, [&] {
        for (int close = 0; close < 3; ++close) {
            other->Show();
            accepted << other->close();
            hidden << !other->isVisible();
        }
        // Fires only if the loop outlived the three closes; otherwise stillRunning stays false.
        QTimer::singleShot(20, main, [&] {
            stillRunning = true;
            main->close();
        });
    });
    QCOMPARE(runBounded(), std::optional(0));
    QCOMPARE(accepted, QList<bool>(3, true));
    QCOMPARE(hidden, QList<bool>(3, true));
    QVERIFY(stillRunning);
}

void FormsApplicationTest::sessionQuitEndsRun()
{
    PlainForm *main = nullptr;
    app()->CreateForm(main);
    QPointer<PlainForm> alive(main);
    QTimer::singleShot(0, main, [] { QCoreApplication::quit(); }); // what the session manager's end asks for
    QCOMPARE(runBounded(), std::optional(0));
    QVERIFY(alive.isNull());
}

// Each row is a new signal for the same process: the one before it was taken by the loop, so none counts
// as a second one.
void FormsApplicationTest::terminationSignalsEndRun_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("beforeRun");
    // The first pair is spelt out because it fixes the element type; the braced ones after it are
    // converted to that type.
    for (const auto &[name, number] : {std::pair("SIGTERM", SIGTERM), {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}}) {
        QTest::addRow("%s in the loop", name) << number << false;
        QTest::addRow("%s before the loop", name) << number << true; // it waits for the loop
    }
}

void FormsApplicationTest::terminationSignalsEndRun()
{
    QFETCH(int, signal);
    QFETCH(bool, beforeRun);
    PlainForm *main = nullptr;
    app()->CreateForm(main);
    QPointer<PlainForm> alive(main);
    // raise runs the handler before it returns, so here the request is made with no loop to take
    // it; runBounded must still end by it.
    if (beforeRun)
        std::raise(signal);
    else
        QTimer::singleShot(0, main, [signal] { std::raise(signal); });
    QCOMPARE(runBounded(), std::optional(0));
    QVERIFY(alive.isNull());
}

void FormsApplicationTest::iconFileLayout()
{
    const QByteArray ico = mainIconFile();
    // File header, one directory entry and the image: 766 bytes.
    QCOMPARE(ico.size(), 6 + 16 + 744);
    // Through quint8, as a plain char may be signed and a byte of 0x80 or more would then turn
    // negative.
    const auto byteAt = [&](int i) { return quint8(ico[i]); };
    // Low byte first: E8 02 reads as 0x02E8 = 744.
    const auto u16 = [&](int i) { return byteAt(i) | byteAt(i + 1) << 8; };
    const auto u32 = [&](int i) { return quint32(u16(i)) | quint32(u16(i + 2)) << 16; };
    QCOMPARE(u16(2), 1); // icon
    QCOMPARE(u16(4), 1); // one image
    QCOMPARE(byteAt(6), 32);
    QCOMPARE(byteAt(7), 32);
    QCOMPARE(byteAt(8), 16); // colours
    QCOMPARE(u16(12), 4);    // bits per pixel
    QCOMPARE(u32(14), 744u); // image size
    QCOMPARE(u32(18), 22u);  // image offset
    const int image = 22;
    QCOMPARE(u32(image), 40u);       // header size
    QCOMPARE(u32(image + 4), 32u);   // width
    QCOMPARE(u32(image + 8), 64u);   // colour rows and mask rows
    QCOMPARE(u16(image + 14), 4);    // bits per pixel
    // At 4 bits a pixel, 32 x 32 / 2 = 512; at 1 bit, 32 x 32 / 8 = 128. With the 40-byte header
    // and 16 x 4 bytes of palette that makes the 744 above.
    QCOMPARE(u32(image + 20), 640u); // 512 bytes of colour and 128 of mask
    const QList<QRgb> standard16 = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) {
        const int at = image + 40 + 4 * i; // blue, green, red, reserved
        QCOMPARE(QRgb(byteAt(at + 2) << 16 | byteAt(at + 1) << 8 | byteAt(at)), standard16[i]);
        QCOMPARE(byteAt(at + 3), 0);
    }
}

void FormsApplicationTest::iconReadsAsQtReadsIt()
{
    const QByteArray ico = mainIconFile();
    const QImage ours = readIcon4Bit(ico);
    QCOMPARE(ours.size(), QSize(32, 32));
    // Without the plugin fromData gives a null image, which stays null when converted and leads to
    // the skip.
    const QImage qts = QImage::fromData(ico, "ICO").convertToFormat(QImage::Format_ARGB32);
    if (qts.isNull())
        QSKIP("Qt's ico plugin is not installed");
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb a = ours.pixel(x, y), b = qts.pixel(x, y);
            // Where both are fully transparent the colour is not seen, so it may differ.
            QVERIFY2(qAlpha(a) == qAlpha(b) && (qAlpha(a) == 0 || a == b),
                     qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        }
    // Cut inside the palette, which runs from byte 62 to 126. The next input has the full 766
    // bytes, but none of the header values.
    QVERIFY(readIcon4Bit(ico.left(100)).isNull());
    QVERIFY(readIcon4Bit(QByteArray(766, '\0')).isNull());
    QVERIFY(!app()->windowIcon().isNull());
}

// Why the program reads its icon itself: through Qt's ico plugin the first paint cost 0.9 M instructions
// more (the plugin's search and load, and a colour table its reader builds for the mask).
void FormsApplicationTest::iconReadWithoutImagePlugins()
{
    QVERIFY(!app()->windowIcon().isNull());
    // Shows that the listing was really read; an empty one would pass the next check for nothing.
    QVERIFY(mappedOnceIconSet_.contains("libQt6Gui"));
    QVERIFY2(!mappedOnceIconSet_.contains("/imageformats/"), "an image plugin was loaded for the window icon");
}

int main(int argc, char **argv)
{
    FormsApplication::prepareProcess(TestIdentity);
    FormsApplication application(TestIdentity);
    FormsApplicationTest test;
    return QTest::qExec(&test, argc, argv); // QtTest's options; the application takes none
}

#include "formsapplication_test.moc"
