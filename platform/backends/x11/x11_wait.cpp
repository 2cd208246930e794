// Event waits bounded by a deadline: poll(2) on the connection's socket.
#include "platform/backends/x11/x11_wait.h"

#include <poll.h>

#include <cerrno>

#include "platform/shared/posix/monotonic_clock.h"

xcb_generic_event_t* x11_next_event_before(xcb_connection_t* connection,
                                           int64_t deadline_ms)
{
    xcb_flush(connection);
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (event)
            return event;
        if (xcb_connection_has_error(connection))
            return nullptr;
        int64_t left = deadline_ms - monotonic_ms();
        if (left <= 0)
            return nullptr;
        // A socket poll flags as broken, or a poll that fails, ends the
        // wait: it would fail again at once, until the deadline.
        pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
        int ready = poll(&socket, 1, int(left));
        if (ready < 0 && errno != EINTR)
            return nullptr;
        if (ready > 0 && (socket.revents & (POLLERR | POLLNVAL)))
            return nullptr;
    }
}
