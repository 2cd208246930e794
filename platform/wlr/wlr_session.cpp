// The request's Wayland connection: the socket, the registry's offers, the
// bindings, and the bounded waits that every round trip goes through.
#include "platform/wlr/wlr_session.h"

#include <cstdlib>
#include <cstring>

#include <wayland-client.h>

#include "platform/wayland/wayland_registry.h"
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

}  // namespace

bool wlr_session_open(WlrSession* session, int64_t deadline_ms)
{
    *session = {};
    session->deadline_ms = deadline_ms;
    // Round trips 1 and 2 of a request: the socket's connect, and the
    // registry's offers.
    bool offered = wayland_open_registry(deadline_ms, &REGISTRY_LISTENER, session,
                                         &session->display, &session->registry) &&
        session->manager_version != 0;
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
