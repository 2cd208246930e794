// kova_floor_wayland_registry: the least Wayland client: connect to the
// compositor WAYLAND_DISPLAY names, ask for the registry, and wait for one
// round trip (wl_display_roundtrip). Exit 0 once answered. The floor of a
// Wayland route's request.
#include <wayland-client.h>

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    wl_registry* registry = wl_display_get_registry(display);
    int answered = wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered < 0 ? 1 : 0;
}
