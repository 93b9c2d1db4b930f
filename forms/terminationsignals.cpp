/*
 * The signal handler writes to one end of a socket pair; a notifier on the other end wakes the
 * event loop, which emits received. The pair is static, so only one instance at a time can use it.
 */
#include "forms/terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};

void onSignal(int)
{
    // write may change errno, which the interrupted code might be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        qWarning("termination signals cannot be watched: socketpair failed");
        return;
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // The socket is non-blocking, so the loop ends once it is empty; signals that arrived
        // together give one received.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        emit received();
    });
    install();
}

void TerminationSignals::install()
{
    if (!notifier_)
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : Handled)
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Default actions return before the descriptors close, so no late signal writes to a closed
    // one.
    for (int signal : Handled)
        std::signal(signal, SIG_DFL);
    delete notifier_;
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
