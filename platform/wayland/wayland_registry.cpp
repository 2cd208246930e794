// Connecting to the session's compositor and reading its registry.
#include "platform/wayland/wayland_registry.h"

#include <cstring>

#include <wayland-client.h>

#include "plasma-window-management-client-protocol.h"
#include "platform/wayland/wayland_connect.h"
#include "platform/wayland/wayland_wait.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace {

// Called once for each global while wayland_connection_open waits in its round trip. It only notes
// the name and version, and binding is left to wayland_bind.
void registry_global(void* data, wl_registry*, uint32_t name, const char* interface,
                     uint32_t version)
{
    auto* offers = static_cast<WaylandOffers*>(data);
    if (strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
        // Version 0 means not offered yet, so the first global of an interface is kept. If seats
        // come as name 5 and then name 9, seat_name stays 5.
        if (offers->toplevel_manager_version == 0) {
            offers->toplevel_manager_name = name;
            offers->toplevel_manager_version = version;
        }
    } else if (strcmp(interface, wl_seat_interface.name) == 0) {
        if (offers->seat_version == 0) {
            offers->seat_name = name;
            offers->seat_version = version;
        }
    } else if (strcmp(interface, org_kde_plasma_window_management_interface.name) == 0) {
        if (offers->plasma_management_version == 0) {
            offers->plasma_management_name = name;
            offers->plasma_management_version = version;
        }
    }
}

// A global removed within the request is used as bound; the compositor
// ignores requests on it.
void registry_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {
    .global = registry_global,
    .global_remove = registry_global_remove,
};

}  // namespace

bool wayland_connection_open(WaylandConnection* connection, int64_t deadline_ms)
{
    *connection = {};
    int fd = wayland_connect(deadline_ms);
    if (fd < 0)
        return false;
    // From here the display owns the descriptor, and wl_display_disconnect closes it.
    connection->display = wl_display_connect_to_fd(fd);  // closes fd on failure
    if (connection->display)
        connection->registry = wl_display_get_registry(connection->display);
    // The listener must be in place before the round trip, which dispatches the announcements. It
    // keeps the address of connection->offers, so the connection must not be moved while the
    // registry lives. True means the registry was read, not that a wanted global was found.
    bool offered = connection->registry &&
        wl_registry_add_listener(connection->registry, &REGISTRY_LISTENER,
                                 &connection->offers) == 0 &&
        wayland_round_trip(connection->display, deadline_ms);
    if (!offered)
        wayland_connection_close(connection);
    return offered;
}

// Also serves a half-opened connection, where either pointer may be null. The registry is a proxy
// of the display and so goes first, and proxies made by wayland_bind must likewise be released
// before this call.
void wayland_connection_close(WaylandConnection* connection)
{
    if (connection->registry)
        wl_registry_destroy(connection->registry);
    if (connection->display)
        wl_display_disconnect(connection->display);
    *connection = {};
}

// Binds at the lower of the two versions, since the compositor rejects one above its offer and
// newer events would have no handler here. Offered 5 with 3 known gives 3, and offered 2 gives 2.
void* wayland_bind(const WaylandConnection& connection, uint32_t name,
                   uint32_t offered_version, const wl_interface* interface,
                   uint32_t newest_known, uint32_t* version)
{
    *version = offered_version < newest_known ? offered_version : newest_known;
    // A global that was never announced has version 0 in the offers, so it gives nullptr without a
    // request being sent.
    void* bound = *version == 0
        ? nullptr : wl_registry_bind(connection.registry, name, interface, *version);
    // Keeps *version nonzero exactly when an object is returned.
    if (!bound)
        *version = 0;
    return bound;
}
