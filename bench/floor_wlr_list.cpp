// kova_floor_wlr_list: the least a client costs that lists a wlroots
// compositor's toplevels, the benchmark's floor for the foreign-toplevel
// backend: connect, one roundtrip for the registry, bind the manager, one
// roundtrip for its toplevels, keep nothing. Exit 0, or 1 when a step failed.
#include <cstdint>
#include <cstring>

#include <wayland-client.h>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace {

struct Listing {
    uint32_t manager_name;
    uint32_t toplevels;
};

void global(void* data, wl_registry*, uint32_t name, const char* interface,
            uint32_t)
{
    if (strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0)
        static_cast<Listing*>(data)->manager_name = name;
}

void global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY = {global, global_remove};

void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
              zwlr_foreign_toplevel_handle_v1*)
{
    static_cast<Listing*>(data)->toplevels++;
}

void finished(void*, zwlr_foreign_toplevel_manager_v1*) {}

const zwlr_foreign_toplevel_manager_v1_listener MANAGER = {toplevel, finished};

}  // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return 1;
    Listing listing{0, 0};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY, &listing);
    bool listed = wl_display_roundtrip(display) >= 0 && listing.manager_name != 0;
    if (listed) {
        auto* manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry, listing.manager_name,
                             &zwlr_foreign_toplevel_manager_v1_interface, 3));
        zwlr_foreign_toplevel_manager_v1_add_listener(manager, &MANAGER, &listing);
        listed = wl_display_roundtrip(display) >= 0;
    }
    // The process ends here: the compositor drops every object with the
    // connection.
    wl_display_disconnect(display);
    return listed ? 0 : 1;
}
