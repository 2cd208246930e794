// poll(2) on one descriptor until the deadline, EINTR retried.
#include "platform/shared/posix/fd_ready.h"

#include <poll.h>

#include <cerrno>

#include "platform/shared/posix/monotonic_clock.h"

bool fd_ready_before(int fd, short events, int64_t deadline_ms)
{
    for (;;) {
        int64_t left = deadline_ms - monotonic_ms();
        if (left <= 0)
            return false;
        pollfd ready{fd, events, 0};
        int count = poll(&ready, 1, int(left));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        return (ready.revents & events) != 0;
    }
}
