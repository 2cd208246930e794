// libkova-session-bus.so, with libsystemd, loaded only when a Wayland
// session names a session bus (module_table.cpp): one connection to the
// bus that DBUS_SESSION_BUS_ADDRESS names, whose name owners tell which
// desktop serves the request: the first in DESKTOPS whose name has an
// owner. Every call is then handed to that desktop's backend.
#include <cstdlib>

#include "platform/backends/backend_module.h"
#include "platform/backends/gnome/gnome_backend.h"
#include "platform/backends/kwin_script/kwin_script_backend.h"
#include "platform/backends/served_backend.h"
#include "platform/shared/dbus/session_bus.h"

namespace {

// The desktops that serve kova on the bus, one line a desktop, asked all
// at once.
const ServedDesktop<BusPeer>* const DESKTOPS[] = {
    &KWIN_SCRIPT_DESKTOP,  // KWin, to a program its window management is not offered to
    &GNOME_DESKTOP,        // GNOME Shell, through kova's extension
};
constexpr uint32_t DESKTOP_COUNT = sizeof DESKTOPS / sizeof DESKTOPS[0];
static_assert(DESKTOP_COUNT <= SESSION_BUS_NAMES_MAX);

struct BusRequest {
    BusPeer peer;
    int64_t deadline_ms;
    ServedBackend served;
};

// A bus without any of the desktops is no reason of its own: the route
// that the Wayland registry offered nothing to has said why.
void* bus_open(int64_t deadline_ms, DesktopReport* report)
{
    SessionBus* bus = session_bus_open(deadline_ms);
    if (!bus)
        return nullptr;
    auto* request = static_cast<BusRequest*>(calloc(1, sizeof(BusRequest)));
    if (request) {
        request->peer.bus = bus;
        request->deadline_ms = deadline_ms;
        const char* names[DESKTOP_COUNT];
        for (uint32_t i = 0; i < DESKTOP_COUNT; i++)
            names[i] = DESKTOPS[i]->offer;
        int owned = session_bus_first_owned(bus, deadline_ms, names, DESKTOP_COUNT,
                                            request->peer.owner);
        if (owned >= 0) {
            const ServedDesktop<BusPeer>* desktop = DESKTOPS[owned];
            request->served = {desktop->ops, desktop->open(&request->peer, deadline_ms, report)};
            if (request->served.state) {
                report->route = desktop->route;
                return request;
            }
        }
    }
    session_bus_close(bus, deadline_ms);
    free(request);
    return nullptr;
}

// The backend's close queues what it still owes (the KWin script's held
// call's answer); closing the bus sends it.
void bus_close(void* state)
{
    auto* request = static_cast<BusRequest*>(state);
    request->served.ops->close(request->served.state);
    session_bus_close(request->peer.bus, request->deadline_ms);
    free(request);
}

const DesktopBackend SESSION_BUS_BACKEND = {
    bus_open, SERVED_OPS<BusRequest, bus_close>,
};

}  // namespace

const DesktopBackend* kova_backend()
{
    return &SESSION_BUS_BACKEND;
}
