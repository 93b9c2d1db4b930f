#include "startup/standarddescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void openClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // Those below are open by now, so the lowest free number is this one.
        [[maybe_unused]] const int opened = ::open("/dev/null", O_RDWR);
    }
}
