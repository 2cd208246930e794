// The request's Wayland connection: the socket, the registry's offers, the
// bindings, and the bounded waits that every round trip goes through.
#include "platform/wlr/wlr_session.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <wayland-client.h>

#include "platform/posix/monotonic_clock.h"
#include "platform/wlr/wlr_connect.h"
#include "platform/wlr/wlr_toplevels.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace {

// The newest manager version whose events the listeners know.
constexpr uint32_t MANAGER_VERSION = 3;
// activate only names the seat; no event of it is read.
constexpr uint32_t SEAT_VERSION = 1;

void registry_global(void* data, wl_registry*, uint32_t name,
                     const char* interface, uint32_t version)
{
    auto* session = static_cast<WlrSession*>(data);
    if (strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 &&
        session->manager_version == 0) {
        session->manager_name = name;
        session->manager_version = version < MANAGER_VERSION ? version : MANAGER_VERSION;
    } else if (strcmp(interface, wl_seat_interface.name) == 0 &&
               session->seat_name == 0) {
        session->seat_name = name;
    }
}

// Globals that go away within the request are used as bound; a request
// on one the compositor removed is ignored by it.
void registry_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {
    .global = registry_global,
    .global_remove = registry_global_remove,
};

void sync_done(void* data, wl_callback*, uint32_t)
{
    *static_cast<bool*>(data) = true;
}

const wl_callback_listener SYNC_LISTENER = {
    .done = sync_done,
};

bool is_set(const void* flag)
{
    return *static_cast<const bool*>(flag);
}

}  // namespace

bool wlr_session_open(WlrSession* session, int64_t deadline_ms)
{
    *session = {};
    session->deadline_ms = deadline_ms;
    int fd = wlr_connect(deadline_ms);
    if (fd < 0)
        return false;
    // Round trip 1 of a request: the socket's connect. libwayland sends
    // nothing until asked.
    session->display = wl_display_connect_to_fd(fd);  // closes fd on failure
    if (!session->display)
        return false;
    session->registry = wl_display_get_registry(session->display);
    // Round trip 2: the registry's offers.
    bool offered = session->registry &&
        wl_registry_add_listener(session->registry, &REGISTRY_LISTENER, session) == 0 &&
        wlr_round_trip(session, deadline_ms) && session->manager_version != 0;
    if (offered) {
        // The manager announces every toplevel on its bind; the entries'
        // round trip collects them.
        session->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(session->registry, session->manager_name,
                             &zwlr_foreign_toplevel_manager_v1_interface,
                             session->manager_version));
        if (session->manager)
            wlr_toplevels_listen(session);
        if (session->seat_name != 0)
            session->seat = static_cast<wl_seat*>(
                wl_registry_bind(session->registry, session->seat_name,
                                 &wl_seat_interface, SEAT_VERSION));
    }
    if (!session->manager) {
        wlr_session_close(session);
        return false;
    }
    return true;
}

void wlr_session_close(WlrSession* session)
{
    // The compositor drops every object of a connection as it closes, so
    // the proxies are only released here, with no request sent for each: a
    // thousand handle destroys would cost more than the listing.
    for (uint32_t i = 0; i < session->announced_count; i++) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(session->announced[i]->handle));
        free(session->announced[i]);
    }
    if (session->manager)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(session->manager));
    if (session->seat)
        wl_seat_destroy(session->seat);
    if (session->registry)
        wl_registry_destroy(session->registry);
    if (session->display)
        wl_display_disconnect(session->display);
    free(session->announced);
    free(session->listed);
    free(session->entries);
    *session = {};
}

bool wlr_dispatch_until(WlrSession* session, int64_t deadline_ms,
                        bool (*until)(const void* subject), const void* subject)
{
    wl_display* display = session->display;
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
        if (until(subject))
            return true;
        if (wl_display_prepare_read(display) != 0)
            continue;  // events were queued meanwhile: dispatch them first
        // A compositor that stops reading fills the socket: the rest of
        // our requests then waits for room, never for the compositor.
        short events = POLLIN;
        if (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display);
                return false;
            }
            events |= POLLOUT;
        }
        int64_t left_ms = deadline_ms - monotonic_ms();
        pollfd socket{wl_display_get_fd(display), events, 0};
        int ready = left_ms > 0 ? poll(&socket, 1, int(left_ms)) : 0;
        if (ready > 0 && (socket.revents & ~POLLOUT) != 0) {
            // Events, or a hang-up that reading reports as an error.
            if (wl_display_read_events(display) < 0)
                return false;
        } else {
            wl_display_cancel_read(display);
            if (left_ms <= 0 || (ready < 0 && errno != EINTR))
                return false;
        }
    }
}

bool wlr_round_trip(WlrSession* session, int64_t deadline_ms)
{
    bool answered = false;
    wl_callback* callback = wl_display_sync(session->display);
    if (!callback)
        return false;
    wl_callback_add_listener(callback, &SYNC_LISTENER, &answered);
    bool done = wlr_dispatch_until(session, deadline_ms, is_set, &answered);
    // An answer that comes after this finds the proxy gone and is dropped.
    wl_callback_destroy(callback);
    return done;
}
