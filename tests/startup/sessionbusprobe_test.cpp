/*
 * Runs probeBus against small bus daemons played by threads of this process, and checks how it
 * sorts what it meets: answered, silent, unreachable or not probed. The suite starts four FakeBus
 * objects before the first test and keeps them to the end; the rows name them by placeholders that
 * addresses() replaces with the real socket names. Each fake waits in poll on its own thread until
 * its destructor wakes it through a pipe.
 */
#include "startup/sessionbusprobe.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <cstddef>

#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

Q_DECLARE_METATYPE(BusAnswer)

namespace {

// A listening socket that answers the way a bus daemon does, keeps quiet, or closes every connection.
class FakeBus
{
public:
    // Silent accepts and reads but sends nothing back; Closing shuts the connection right after
    // accepting it.
    enum Behaviour { Answering, Silent, Closing };

    // name: a file path, or with abstract an abstract socket name.
    FakeBus(Behaviour behaviour, const std::string &name, bool abstract) : behaviour_(behaviour)
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // An abstract name starts with a zero byte, so it is copied one place further on. The copy
        // adds no terminator; the zeroed address supplies it.
        name.copy(address.sun_path + (abstract ? 1 : 0), sizeof address.sun_path - 2);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The extra 1 counts the zero byte after a path or before an abstract name. An abstract
        // name is matched over its exact length, so one byte more would make it another name.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        bound_ = ::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(listener_, 8) == 0;
        [[maybe_unused]] const int made = ::pipe2(stop_, O_CLOEXEC);
        // Started last, because serve() uses the listener and the pipe at once.
        thread_ = std::thread([this] { serve(); });
    }

    ~FakeBus()
    {
        // The byte wakes poll, which waits without a time limit. The descriptors are closed after
        // the join, when the thread can no longer be using them.
        [[maybe_unused]] const auto written = ::write(stop_[1], "x", 1);
        thread_.join();
        for (int fd : connections_)
            ::close(fd);
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

    bool bound() const { return bound_; }

private:
    void serve()
    {
        for (;;) {
            // Rebuilt on each round: index 0 is the stop pipe, 1 the listener, and connections
            // follow from 2. One accepted in this round is therefore first watched in the next.
            std::vector<pollfd> watched = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (int fd : connections_)
                watched.push_back({fd, POLLIN, 0});
            if (::poll(watched.data(), watched.size(), -1) < 0 || watched[0].revents)
                return;
            if (watched[1].revents & POLLIN) {
                const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (behaviour_ == Closing)
                    ::close(connection);
                else if (connection >= 0)
                    connections_.push_back(connection);
            }
            for (std::size_t i = 2; i < watched.size(); ++i) {
                if (!(watched[i].revents & POLLIN))
                    continue;
                char bytes[64];
                // Silent reads too, so that poll does not report the same bytes again.
                if (::read(watched[i].fd, bytes, sizeof bytes) > 0 && behaviour_ == Answering) {
                    // A D-Bus server's refusal of an authentication method, which is reply enough
                    // for the probe. It goes out without the string's terminating zero, and
                    // MSG_NOSIGNAL keeps a client that has already hung up from ending the test
                    // with SIGPIPE.
                    static constexpr char reply[] = "REJECTED EXTERNAL\r\n";
                    [[maybe_unused]] const auto sent = ::send(watched[i].fd, reply, sizeof reply - 1, MSG_NOSIGNAL);
                }
            }
        }
    }

    Behaviour behaviour_;
    int listener_ = -1;
    bool bound_ = false;
    int stop_[2] = {-1, -1};
    // Touched by the serving thread alone until the destructor has joined it.
    std::vector<int> connections_;
    std::thread thread_;
};

} // namespace

class SessionBusProbeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void answer_data();
    void answer();
    void silentBusGetsTheBoundAndNoMore();

private:
    QString path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QByteArray addresses(QByteArray pattern) const;

    QTemporaryDir dir_;
    QByteArray abstractName_;
    std::vector<std::unique_ptr<FakeBus>> buses_;
};

void SessionBusProbeTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // Abstract names lie outside the temporary directory, so the process id keeps two runs at the
    // same time apart.
    abstractName_ = "sessionbusprobe-test-" + QByteArray::number(qint64(::getpid()));
    buses_.push_back(std::make_unique<FakeBus>(FakeBus::Answering, path("answering").toStdString(), false));
    buses_.push_back(std::make_unique<FakeBus>(FakeBus::Silent, path("silent").toStdString(), false));
    buses_.push_back(std::make_unique<FakeBus>(FakeBus::Closing, path("closing").toStdString(), false));
    buses_.push_back(std::make_unique<FakeBus>(FakeBus::Answering, abstractName_.toStdString(), true));
    for (const auto &bus : buses_)
        QVERIFY(bus->bound());
}

void SessionBusProbeTest::cleanupTestCase()
{
    // Stops the threads while the directory with their sockets still exists.
    buses_.clear();
}

// Fills in where the fake buses are: ANSWERING (ESCAPED: the same with every '/' as %2F), SILENT,
// CLOSING, DEAD (nothing there), ABSTRACT.
QByteArray SessionBusProbeTest::addresses(QByteArray pattern) const
{
    // Matching is case-sensitive, so the lower-case file names put in are not taken for
    // placeholders.
    return pattern.replace("ESCAPED", path("answering").toUtf8().toPercentEncoding())
        .replace("ANSWERING", path("answering").toUtf8())
        .replace("SILENT", path("silent").toUtf8())
        .replace("CLOSING", path("closing").toUtf8())
        .replace("DEAD", path("dead").toUtf8())
        .replace("ABSTRACT", abstractName_);
}

void SessionBusProbeTest::answer_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<BusAnswer>("expected");
    QTest::newRow("a bus that answers") << QByteArray("unix:path=ANSWERING,guid=0123abcd") << BusAnswer::Answers;
    QTest::newRow("an abstract name") << QByteArray("unix:abstract=ABSTRACT,guid=0123abcd") << BusAnswer::Answers;
    QTest::newRow("an escaped path") << QByteArray("unix:path=ESCAPED") << BusAnswer::Answers;
    QTest::newRow("a bus that never answers") << QByteArray("unix:path=SILENT") << BusAnswer::Silent;
    // The connection itself succeeds here, but ending without a reply counts as Unreachable, not
    // Silent.
    QTest::newRow("a bus that closes at once") << QByteArray("unix:path=CLOSING") << BusAnswer::Unreachable;
    QTest::newRow("nothing listening") << QByteArray("unix:path=DEAD") << BusAnswer::Unreachable;
    // DEAD refuses and is passed over, SILENT accepts and settles the result, and ANSWERING is
    // never reached.
    QTest::newRow("the first that takes the connection counts")
        << QByteArray("unix:path=DEAD;unix:path=SILENT;unix:path=ANSWERING") << BusAnswer::Silent;
    QTest::newRow("later ones are not asked")
        << QByteArray("unix:path=ANSWERING;unix:path=SILENT") << BusAnswer::Answers;
    // An unknown transport ends the probe instead of being skipped; otherwise this row would give
    // Silent.
    QTest::newRow("a transport before it we do not speak")
        << QByteArray("tcp:host=localhost,port=1;unix:path=SILENT") << BusAnswer::NotProbed;
    QTest::newRow("an address only to listen on") << QByteArray("unix:dir=/tmp") << BusAnswer::NotProbed;
    QTest::newRow("a broken escape") << QByteArray("unix:path=%zz") << BusAnswer::NotProbed;
    QTest::newRow("no address") << QByteArray("") << BusAnswer::NotProbed;
}

void SessionBusProbeTest::answer()
{
    QFETCH(QByteArray, pattern);
    QFETCH(BusAnswer, expected);
    QCOMPARE(probeBus(addresses(pattern).toStdString(), std::chrono::milliseconds(200)), expected);
}

void SessionBusProbeTest::silentBusGetsTheBoundAndNoMore()
{
    const std::string silent = addresses("unix:path=SILENT").toStdString();
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(probeBus(silent, std::chrono::milliseconds(150)), BusAnswer::Silent);
    const qint64 elapsed = timer.elapsed();
    // The lower limit shows that the bound was waited out; the upper one leaves room for a busy
    // machine.
    QVERIFY2(elapsed >= 150 && elapsed < 1000, qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(SessionBusProbeTest)

#include "sessionbusprobe_test.moc"
