// The bounded waits of the Wayland backends: prepare_read, flush, poll for
// the time left, read, dispatch.
#include "platform/shared/wayland/wayland_wait.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>

#include "platform/shared/posix/monotonic_clock.h"

namespace {

struct SyncWait {
    bool answered;
    bool (*stop)(const void* subject);  // nullptr: never
    const void* subject;
};

void sync_done(void* data, wl_callback*, uint32_t)
{
    // Runs inside wl_display_dispatch_pending, so the flag is seen by the until test that follows
    // in the same pass of the loop.
    static_cast<SyncWait*>(data)->answered = true;
}

const wl_callback_listener SYNC_LISTENER = {
    .done = sync_done,
};

bool answered_or_stopped(const void* subject)
{
    const auto* wait = static_cast<const SyncWait*>(subject);
    return wait->answered || (wait->stop && wait->stop(wait->subject));
}

}  // namespace

// Events already queued are dispatched and until is tested before the clock is read, so a
// condition that already holds gives true even with the deadline past.
bool wayland_dispatch_until(wl_display* display, int64_t deadline_ms,
                            bool (*until)(const void* subject), const void* subject)
{
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
        if (until(subject))
            return true;
        if (wl_display_prepare_read(display) != 0)
            continue;  // events were queued meanwhile: dispatch them first
        short events = POLLIN;
        if (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display);
                return false;
            }
            // The socket's buffer is full and requests remain unsent. Polling for writability too
            // wakes the loop as soon as room appears, and its next pass flushes the rest.
            events |= POLLOUT;
        }
        int64_t left_ms = deadline_ms - monotonic_ms();
        pollfd socket{wl_display_get_fd(display), events, 0};
        int ready = left_ms > 0 ? poll(&socket, 1, int(left_ms)) : 0;
        // POLLERR and POLLHUP count as readable here, so that the read reports the broken
        // connection. With POLLOUT alone there is nothing to read.
        if (ready > 0 && (socket.revents & ~POLLOUT) != 0) {
            if (wl_display_read_events(display) < 0)
                return false;
        } else {
            // Each successful prepare_read must be paired with a read or a cancel before the loop
            // prepares again. A signal or a writable socket leads to another pass, with the time
            // left computed afresh.
            wl_display_cancel_read(display);
            if (left_ms <= 0 || (ready < 0 && errno != EINTR))
                return false;
        }
    }
}

bool wayland_round_trip(wl_display* display, int64_t deadline_ms)
{
    return wayland_round_trip_unless(display, deadline_ms, nullptr, nullptr);
}

bool wayland_round_trip_unless(wl_display* display, int64_t deadline_ms,
                               bool (*stop)(const void* subject), const void* subject)
{
    SyncWait wait = {false, stop, subject};
    wl_callback* callback = wl_display_sync(display);
    if (!callback)
        return false;
    wl_callback_add_listener(callback, &SYNC_LISTENER, &wait);
    // The wait also ends with true when stop holds, so answered tells a real answer from a stop.
    bool done = wayland_dispatch_until(display, deadline_ms, answered_or_stopped, &wait) &&
        wait.answered;
    // An answer that comes after this finds the proxy gone and is dropped.
    wl_callback_destroy(callback);
    return done;
}
