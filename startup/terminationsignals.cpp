#include "startup/terminationsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalSocket[2] = {-1, -1};
constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};
bool caught[std::size(Handled)] = {}; // false: it came ignored and stays so

// The signal the event loop has not taken yet; 0 when none.
std::atomic<int> waiting{0};
static_assert(std::atomic<int>::is_always_lock_free, "it is read and written in a signal handler");

void setAction(int number, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

void endWithDefaultAction(int number)
{
    setAction(number, SIG_DFL);
    ::kill(::getpid(), number); // to the process: this thread has it blocked while its handler runs
}

void onUnhandledBound(int)
{
    if (const int number = waiting.load())
        endWithDefaultAction(number);
}

void onSignal(int number)
{
    int none = 0;
    if (!waiting.compare_exchange_strong(none, number)) {
        endWithDefaultAction(number); // the loop has not taken the first one: the user insists
        return;
    }
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalSocket[1], &byte, 1);
    setAction(SIGALRM, onUnhandledBound);
    ::alarm(TerminationSignals::UnhandledBoundSeconds);
    errno = savedErrno;
}

void catchHandled()
{
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        if (caught[i])
            setAction(Handled[i], onSignal);
}

// A mask the parent blocked survives exec: the signals would never arrive, nor the bound's alarm. One that
// came ignored stays ignored all the same.
void unblockHandled()
{
    sigset_t handled;
    sigemptyset(&handled);
    for (int number : Handled)
        sigaddset(&handled, number);
    sigaddset(&handled, SIGALRM);
    ::sigprocmask(SIG_UNBLOCK, &handled, nullptr);
}

// What the program said to say where the signals cannot be caught.
const char *cannotCatch = nullptr;

} // namespace

void TerminationSignals::catchEarly(const char *cannotCatchMessage)
{
    if (cannotCatchMessage)
        cannotCatch = cannotCatchMessage;
    if (signalSocket[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalSocket) != 0) {
        if (cannotCatch)
            qWarning("%s", cannotCatch);
        signalSocket[0] = signalSocket[1] = -1;
        unblockHandled();
        return;
    }
    for (std::size_t i = 0; i < std::size(Handled); ++i) {
        struct sigaction current = {};
        ::sigaction(Handled[i], nullptr, &current);
        caught[i] = current.sa_handler != SIG_IGN;
    }
    catchHandled();
    unblockHandled(); // after the handlers: one already pending is taken by the loop
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    catchEarly(nullptr); // caught already, unless that failed
    if (signalSocket[0] < 0)
        return;
    notifier_ = new QSocketNotifier(signalSocket[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(signalSocket[0], bytes, sizeof bytes) > 0) {}
        ::alarm(0);
        waiting = 0;
        emit received();
    });
}

void TerminationSignals::install()
{
    if (notifier_)
        catchHandled();
}

TerminationSignals::~TerminationSignals()
{
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        if (caught[i])
            setAction(Handled[i], SIG_DFL);
    delete notifier_;
    for (int &fd : signalSocket) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
