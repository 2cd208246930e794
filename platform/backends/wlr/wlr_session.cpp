// The wlroots backend's part of the request's Wayland connection: its
// bindings, and their release.
#include "platform/backends/wlr/wlr_session.h"

#include <cstdlib>
#include <cstring>

#include <wayland-client.h>

#include "platform/backends/wlr/wlr_announce_order.h"
#include "platform/backends/wlr/wlr_toplevels.h"
#include "platform/shared/wayland/wayland_registry.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace {

// The newest manager version whose events the listeners know.
constexpr uint32_t MANAGER_VERSION = 3;
// activate only names the seat; no event of it is read.
constexpr uint32_t SEAT_VERSION = 1;

}  // namespace

bool wlr_session_open(WlrSession* session, WaylandConnection* connection, int64_t deadline_ms,
                      DesktopReport*)
{
    *session = {};
    uint32_t version;
    // The manager announces every toplevel on its bind; the entries'
    // round trip collects them.
    session->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wayland_bind(
        *connection, wayland_offered(*connection, &zwlr_foreign_toplevel_manager_v1_interface),
        &zwlr_foreign_toplevel_manager_v1_interface, MANAGER_VERSION, &version));
    if (!session->manager)
        return false;
    session->toplevels.display = connection->display;
    session->toplevels.deadline_ms = deadline_ms;
    wlr_toplevels_listen(session);
    session->seat = static_cast<wl_seat*>(wayland_bind(
        *connection, connection->seat, &wl_seat_interface,
        SEAT_VERSION, &version));
    // The binds go out first, so that the compositor announces its
    // toplevels while the order they come in is read from its executable.
    wl_display_flush(connection->display);
    session->toplevels.newest_first = wlr_compositor_announces_newest_first(
        wl_display_get_fd(connection->display), deadline_ms);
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
