/*
 * Compares the process's soft limits on open files and stack with fixed floors and ends the
 * process at the first that falls short, so a second shortfall goes unreported.
 */
#include "startup/resourcelimits.h"

#include "startup/applicationidentity.h"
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
    // A limit that cannot be read counts as high enough, and the caller's variable is then left
    // untouched.
    if (::getrlimit(resource, &current) != 0 || current.rlim_cur == RLIM_INFINITY)
        return false;
    limit = current.rlim_cur;
    return limit < needed;
}

[[noreturn]] void cannotStart(const ApplicationIdentity &identity, const QString &what)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(programFileTitle(identity)), qPrintable(what));
    std::fflush(stderr);
    std::exit(1);
}

} // namespace

void requireResourceLimits(const ApplicationIdentity &identity)
{
    std::uint64_t limit = 0;
    if (below(RLIMIT_NOFILE, DescriptorsNeeded, limit))
        cannotStart(identity, QString::fromUtf8(identity.fewDescriptorsMessage).arg(limit).arg(DescriptorsNeeded));
    // Both figures are divided down to KB, so the floor of 262144 bytes prints as 256.
    if (below(RLIMIT_STACK, StackNeeded, limit))
        cannotStart(identity, QString::fromUtf8(identity.smallStackMessage).arg(limit / 1024).arg(StackNeeded / 1024));
}
