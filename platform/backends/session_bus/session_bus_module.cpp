// libkova-session-bus.so, with libsystemd, loaded only when a Wayland
// session names a session bus (module_table.cpp): one
// connection to the bus that DBUS_SESSION_BUS_ADDRESS names, whose name
// owners tell which desktop serves the request: KWin (org.kde.KWin)
// through a KWin script of kova's own, else GNOME Shell (org.gnome.Shell)
// through kova's extension. Every call is then handed to that desktop's
// backend.
#include <cstdlib>

#include "platform/shared/dbus/session_bus.h"
#include "platform/backends/backend_module.h"
#include "platform/backends/gnome/gnome_backend.h"
#include "platform/backends/kwin_script/kwin_script_backend.h"
#include "platform/backends/served_backend.h"

namespace {

// The desktops' names on the bus, KWin first.
enum Desktop { KWIN, GNOME_SHELL };
const char* const DESKTOP_NAMES[] = {"org.kde.KWin", "org.gnome.Shell"};

struct BusRequest {
    SessionBus* bus;
    int64_t deadline_ms;
    ServedBackend served;  // KWIN_SCRIPT_BACKEND or GNOME_BACKEND
};

// A bus without either desktop is no reason of its own: the route that
// the Wayland registry offered nothing to has said why.
void* bus_open(int64_t deadline_ms, DesktopReport* report)
{
    SessionBus* bus = session_bus_open(deadline_ms);
    if (!bus)
        return nullptr;
    auto* request = static_cast<BusRequest*>(calloc(1, sizeof(BusRequest)));
    char owner[BUS_NAME_ROOM];
    DesktopRoute route = ROUTE_NONE;
    if (request) {
        request->bus = bus;
        request->deadline_ms = deadline_ms;
        int owned = session_bus_first_owned(bus, deadline_ms, DESKTOP_NAMES,
                                            sizeof DESKTOP_NAMES / sizeof DESKTOP_NAMES[0],
                                            owner);
        if (owned == KWIN) {
            route = ROUTE_KWIN_SCRIPT;
            request->served.backend = &KWIN_SCRIPT_BACKEND;
            request->served.state = kwin_script_backend_open(bus, owner, deadline_ms);
        } else if (owned == GNOME_SHELL) {
            route = ROUTE_GNOME_EXTENSION;
            request->served.backend = &GNOME_BACKEND;
            request->served.state = gnome_backend_open(bus, owner, deadline_ms, report);
        }
    }
    if (request && request->served.state) {
        report->route = route;
        return request;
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
    request->served.backend->close(request->served.state);
    session_bus_close(request->bus, request->deadline_ms);
    free(request);
}

const DesktopBackend SESSION_BUS_BACKEND = {
    bus_open, served_count_op<BusRequest>, served_copy_op<BusRequest>,
    served_own_handle_op<BusRequest>, served_switch_op<BusRequest>, bus_close,
};

}  // namespace

const DesktopBackend* kova_backend()
{
    return &SESSION_BUS_BACKEND;
}
