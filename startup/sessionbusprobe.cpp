/*
 * Finds out within a fixed time whether a D-Bus daemon replies, by sending the first bytes of the
 * protocol over a raw non-blocking Unix socket. The entries of an address list are parsed,
 * connected to and asked in turn, and only a refused connection leads on to the next. One
 * deadline, set at the start, covers all entries and both waits on each. For the session bus, a
 * silent result replaces the address in the environment, so the check has to run before libdbus
 * reads it.
 */
#include "startup/sessionbusprobe.h"

#include "startup/applicationidentity.h"

#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct UnixAddress
{
    sockaddr_un address = {};
    socklen_t length = 0;
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Values in D-Bus addresses escape every byte outside a small set as %XX.
std::optional<std::string> unescaped(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both digits must lie inside the value: "%2" and "%2g" leave low at -1 and reject the
        // whole value, while "%2f" gives 2 * 16 + 15 = 47, a slash.
        const int high = i + 2 < value.size() ? hexDigit(value[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(value[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

// "unix:path=..." or "unix:abstract=..."; nothing for other transports and for listening-only keys.
std::optional<UnixAddress> unixAddressOf(std::string_view entry)
{
    const std::size_t colon = entry.find(':');
    if (colon == std::string_view::npos || entry.substr(0, colon) != "unix")
        return std::nullopt;
    std::string_view rest = entry.substr(colon + 1);
    // Other keys, such as guid, are passed over; the first path or abstract key decides the
    // result.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            return std::nullopt;
        const std::string_view key = pair.substr(0, equals);
        if (key != "path" && key != "abstract")
            continue;
        const std::optional<std::string> value = unescaped(pair.substr(equals + 1));
        UnixAddress result;
        const bool abstract = key == "abstract";
        // The extra byte is a path's closing zero or an abstract name's leading one, so Linux's
        // 108-byte sun_path holds a value of at most 107. Both zeros come from the structure's
        // zero initialisation, since the copy below writes only the value.
        if (!value || value->empty() || value->size() + 1 > sizeof result.address.sun_path)
            return std::nullopt;
        result.address.sun_family = AF_UNIX;
        std::memcpy(result.address.sun_path + (abstract ? 1 : 0), value->data(), value->size());
        // A path with its terminating zero; an abstract name after its leading zero, without one.
        result.length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + value->size());
        return result;
    }
    return std::nullopt;
}

int millisecondsLeft(Clock::time_point deadline)
{
    // Rounded up, so 0.3 ms left still waits 1 ms instead of spinning. A deadline already passed
    // gives 0, where poll looks once and returns; a negative number would make it wait without
    // end.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for events on the socket until the deadline; 0 when none came.
short waitFor(int fd, short events, Clock::time_point deadline)
{
    pollfd watched = {fd, events, 0};
    for (;;) {
        // The time left is worked out anew on each turn, so interrupting signals cannot stretch
        // the wait past the deadline.
        const int ready = ::poll(&watched, 1, millisecondsLeft(deadline));
        if (ready > 0)
            return watched.revents;
        if (ready == 0 || errno != EINTR)
            return 0;
    }
}

enum class Connection { Made, Refused, Stuck };

Connection connectTo(int fd, const UnixAddress &to, Clock::time_point deadline)
{
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to.address), to.length) == 0)
        return Connection::Made;
    // A full backlog: the daemon is not taking connections.
    if (errno == EAGAIN)
        return Connection::Stuck;
    if (errno != EINPROGRESS)
        return Connection::Refused;
    if (!(waitFor(fd, POLLOUT, deadline) & POLLOUT))
        return Connection::Stuck;
    // Becoming writable only means that the connection attempt has ended; the socket's pending
    // error tells whether it succeeded.
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
    return error == 0 ? Connection::Made : Connection::Refused;
}

BusAnswer askMechanisms(int fd, Clock::time_point deadline)
{
    static constexpr char request[] = "\0AUTH\r\n"; // the credentials byte, then a request for the mechanisms
    // The literal takes 8 bytes with its own terminating zero, which must stay out of the request,
    // so 7 are sent. MSG_NOSIGNAL turns a peer that has already closed into an error here rather
    // than a SIGPIPE that would end the process.
    if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) != ssize_t(sizeof request - 1))
        return BusAnswer::Unreachable;
    const short events = waitFor(fd, POLLIN, deadline);
    if (events == 0)
        return BusAnswer::Silent;
    char reply[64];
    // A hang-up also wakes the wait; recv then returns 0, which counts as unreachable and not as
    // silent.
    return ::recv(fd, reply, sizeof reply, 0) > 0 ? BusAnswer::Answers : BusAnswer::Unreachable;
}

} // namespace

BusAnswer probeBus(std::string_view addresses, std::chrono::milliseconds bound)
{
    const Clock::time_point deadline = Clock::now() + bound;
    bool tried = false;
    while (!addresses.empty()) {
        const std::size_t semicolon = addresses.find(';');
        const std::string_view entry = addresses.substr(0, semicolon);
        addresses = semicolon == std::string_view::npos ? std::string_view() : addresses.substr(semicolon + 1);
        if (entry.empty())
            continue;
        tried = true;
        const std::optional<UnixAddress> address = unixAddressOf(entry);
        if (!address)
            return BusAnswer::NotProbed; // libdbus would try this one here: we cannot tell what it finds
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return BusAnswer::NotProbed;
        const Connection connection = connectTo(fd, *address, deadline);
        const BusAnswer answer = connection == Connection::Made    ? askMechanisms(fd, deadline)
                                 : connection == Connection::Stuck ? BusAnswer::Silent
                                                                   : BusAnswer::Unreachable;
        ::close(fd);
        // Once a connection is made or stuck, later entries are not tried, even if the peer closed
        // without a reply.
        if (connection != Connection::Refused)
            return answer;
    }
    // A list that is empty or holds only semicolons was never tried, which differs from one whose
    // every entry refused.
    return tried ? BusAnswer::Unreachable : BusAnswer::NotProbed;
}

void skipSilentSessionBus(const ApplicationIdentity &identity)
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return; // libdbus's own look-up (autolaunch) is left as it is
    if (probeBus(address, SessionBusAnswerBound) != BusAnswer::Silent)
        return;
    qWarning("%s", qPrintable(QString::fromUtf8(identity.silentSessionBusMessage)
                                  .arg(QString::fromLocal8Bit(address))
                                  .arg(SessionBusAnswerBound.count())));
    // An address of no known transport: libdbus refuses it at once, without looking elsewhere.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}
