/*
 * Checks that messages logged between StartupMessages::hold and release reach the earlier message
 * handler afterwards, complete and formatted as they would have been at once. That handler is
 * capture, installed before each test, which gathers the formatted lines in one shared list. One
 * test compares a held message with the same message printed directly; the other releases while
 * several threads are logging.
 */
#include "startup/startupmessages.h"

#include "startup/applicationidentity.h"

#include <QStringList>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// hold() asks for an identity; no text of it is compared here.
const ApplicationIdentity Identity = {
    .programName = "startupmessages-test",
    .iconResource = "",
    .noDisplayMessage = "no display",
    .noWaylandMessage = "no plugin",
    .unknownErrorMessage = "",
    .language = "pt_BR",
    .noInputMethodMessage = "no input method",
    .undrawableScreenMessage = "cannot draw at %1 bits",
    .displayLostMessage = "display lost",
    .unknownPlatformMessage = "no platform %1 of %2",
    .fewDescriptorsMessage = "",
    .smallStackMessage = "",
    .cannotCatchSignalsMessage = "",
    .silentSessionBusMessage = "",
    .silentAccessibilityMessage = "",
    .accessibilityBusName = "",
    .accessibilityRegistryName = "",
    .accessibilityLauncherName = "",
    .sessionBusName = "",
};

// What reaches the handler that was installed before the messages were held, as it would print it.
std::mutex printedLock;
// Written under the lock from whichever thread logs; the tests read it when no other thread is
// running.
QStringList printed;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Formats at once, as the context's pointers need not outlive the call.
    const std::lock_guard lock(printedLock);
    printed << qFormatLogMessage(type, context, text);
}

} // namespace

Q_DECLARE_METATYPE(QtMsgType)

class StartupMessagesTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        printed.clear();
        // Must come before hold(), which takes over from the handler it finds.
        qInstallMessageHandler(capture);
    }
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        qSetMessagePattern(QString());
    }

    void heldMessagesPrintAsQtWouldHave_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QtMsgType>("type");
        QTest::addColumn<QByteArray>("category"); // a null one stands for a context without
        // Qt's default: the category only where there is one other than the default.
        const QString plain = QStringLiteral("%{if-category}%{category}: %{endif}%{message}");
        // Prints the file, line and function as well, so a held message that lost one of them
        // would show.
        const QString full = QStringLiteral("[%{category}|%{type}] %{file}:%{line} %{function}: %{message}");
        for (const QString &pattern : {plain, full}) {
            const char *name = pattern == plain ? "default pattern" : "full pattern";
            // qErrnoWarning's messages, for one, come with no category at all.
            QTest::addRow("%s, no category", name) << pattern << QtCriticalMsg << QByteArray();
            QTest::addRow("%s, the default category", name) << pattern << QtWarningMsg << QByteArray("default");
            QTest::addRow("%s, a category of Qt's", name) << pattern << QtDebugMsg << QByteArray("qt.qpa.xcb");
        }
    }

    void heldMessagesPrintAsQtWouldHave()
    {
        QFETCH(QString, pattern);
        QFETCH(QtMsgType, type);
        QFETCH(QByteArray, category);
        qSetMessagePattern(pattern);
        // A null category makes the file and function null too, while the line stays 7; a held
        // copy has to cope with null pointers.
        const QMessageLogContext context(category.isNull() ? nullptr : "startup.cpp", 7,
                                         category.isNull() ? nullptr : "void start()",
                                         category.isNull() ? nullptr : category.constData());
        const QString text = QStringLiteral("held back");
        // The expected line comes from the handler itself under the same pattern, not from text
        // written by hand. The list is then emptied for the held run.
        capture(type, context, text);
        const QStringList expected = printed;
        printed.clear();

        StartupMessages::hold(Identity);
        // Goes through the installed handler, as Qt's own logging does; nothing may reach capture
        // before release().
        qt_message_output(type, context, text);
        QVERIFY(printed.isEmpty());
        StartupMessages::release();
        QCOMPARE(printed, expected);
    }

    // Qt's X event thread logs while the main thread connects, and goes on when the messages are released.
    void messagesFromOtherThreadsAreAllPassedOn()
    {
        constexpr int Threads = 4, Each = 5000;
        std::atomic<int> sent{0};
        std::vector<std::thread> threads;
        StartupMessages::hold(Identity);
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back([&sent] {
                for (int i = 0; i < Each; ++i) {
                    // Counted after the call returns, so a message included in sent has already
                    // been handed over.
                    qt_message_output(QtWarningMsg, QMessageLogContext(nullptr, 0, nullptr, "default"),
                                      QStringLiteral("from a thread"));
                    ++sent;
                }
            });
        // Waits for 10000 of the 20000 messages, so at least that many are held when release()
        // begins and the rest can arrive during or after it.
        while (sent < Threads * Each / 2)
            std::this_thread::yield();
        StartupMessages::release();
        for (std::thread &thread : threads)
            thread.join();
        // Compares the number, not the order: a lost or repeated message changes it.
        QCOMPARE(printed.size(), Threads * Each);
    }
};

QTEST_GUILESS_MAIN(StartupMessagesTest)
#include "startupmessages_test.moc"
