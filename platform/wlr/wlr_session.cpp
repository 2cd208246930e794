// The wlroots backend's part of the request's Wayland connection: its
// bindings, and their release.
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

}  // namespace

bool wlr_session_open(WlrSession* session, WaylandConnection* connection,
                      int64_t deadline_ms)
{
    *session = {};
    const WaylandOffers& offers = connection->offers;
    if (offers.toplevel_manager_version == 0)
        return false;
    session->toplevels.display = connection->display;
    session->toplevels.deadline_ms = deadline_ms;
    uint32_t version = offers.toplevel_manager_version < MANAGER_VERSION
        ? offers.toplevel_manager_version : MANAGER_VERSION;
    // The manager announces every toplevel on its bind; the entries'
    // round trip collects them.
    session->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(connection->registry, offers.toplevel_manager_name,
                         &zwlr_foreign_toplevel_manager_v1_interface,
                         version));
    if (!session->manager) {
        *session = {};
        return false;
    }
    wlr_toplevels_listen(session);
    if (offers.seat_name != 0)
        session->seat = static_cast<wl_seat*>(wl_registry_bind(
            connection->registry, offers.seat_name, &wl_seat_interface, SEAT_VERSION));
    return true;
}

void wlr_session_close(WlrSession* session)
{
    // The compositor drops every object of a connection as it closes, so
    // the proxies are only released here, with no request sent for each: a
    // thousand handle destroys would cost more than the listing.
    announced_list_release(&session->toplevels, &WlrToplevel::handle);
    if (session->manager)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(session->manager));
    if (session->seat)
        wl_seat_destroy(session->seat);
    *session = {};
}
