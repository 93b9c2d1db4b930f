/*
 * Compares the process's soft limits with the two floors and ends the process at the first one
 * that is too low, descriptors before stack. The message is built in a fixed buffer and goes
 * straight to stderr, with the program's title in front.
 */
#include "startup/resourcelimits.h"

#include "startup/startupmessages.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// The soft limit, which is the one that counts; nothing when unlimited.
bool below(int resource, std::uint64_t needed, std::uint64_t &limit)
{
    rlimit current = {};
    // A limit that cannot be read counts as high enough; limit is then left unset, so use it only
    // after a true result.
    if (::getrlimit(resource, &current) != 0 || current.rlim_cur == RLIM_INFINITY)
        return false;
    limit = current.rlim_cur;
    return limit < needed;
}

[[noreturn]] void cannotStart(const ApplicationIdentity &identity, const char *what)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(programFileTitle(identity)), what);
    std::fflush(stderr);
    std::exit(1);
}

} // namespace

void requireResourceLimits(const ApplicationIdentity &identity)
{
    std::uint64_t limit = 0;
    char line[160];
    if (below(RLIMIT_NOFILE, DescriptorsNeeded, limit)) {
        std::snprintf(line, sizeof line,
                      "poucos descritores de arquivo: o limite é %llu e o programa precisa de %llu (ulimit -n)",
                      static_cast<unsigned long long>(limit), static_cast<unsigned long long>(DescriptorsNeeded));
        cannotStart(identity, line);
    }
    // The limit is in bytes and the message in KB, rounded down: 262143 bytes shows as 255 against
    // 256.
    if (below(RLIMIT_STACK, StackNeeded, limit)) {
        std::snprintf(line, sizeof line,
                      "pilha pequena demais: o limite é %llu KB e o programa precisa de %llu KB (ulimit -s)",
                      static_cast<unsigned long long>(limit / 1024),
                      static_cast<unsigned long long>(StackNeeded / 1024));
        cannotStart(identity, line);
    }
}
