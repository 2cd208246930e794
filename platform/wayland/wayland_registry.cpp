// Connecting to the session's compositor and reading its registry.
#include "platform/wayland/wayland_registry.h"

#include <wayland-client.h>

#include "platform/wayland/wayland_wait.h"
#include "platform/wlr/wlr_connect.h"

bool wayland_open_registry(int64_t deadline_ms, const wl_registry_listener* listener,
                           void* data, wl_display** display, wl_registry** registry)
{
    *display = nullptr;
    *registry = nullptr;
    int fd = wlr_connect(deadline_ms);
    if (fd < 0)
        return false;
    *display = wl_display_connect_to_fd(fd);  // closes fd on failure
    if (!*display)
        return false;
    *registry = wl_display_get_registry(*display);
    return *registry && wl_registry_add_listener(*registry, listener, data) == 0 &&
        wayland_round_trip(*display, deadline_ms);
}
