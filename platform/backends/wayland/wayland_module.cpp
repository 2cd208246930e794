// libkova-wayland.so, loaded only when a session names a Wayland display
// (module_table.cpp): one connection to the compositor that
// WAYLAND_DISPLAY names, whose registry tells which backend serves the
// request: wlroots' foreign-toplevel management (sway, labwc, river,
// Wayfire, ...) when offered, else KWin's window management. Every call
// is then handed to the backend that took the request.
#include <cstdlib>

#include "platform/backends/backend_module.h"
#include "platform/backends/kde/kde_backend.h"
#include "platform/backends/served_backend.h"
#include "platform/shared/wayland/wayland_registry.h"
#include "platform/backends/wlr/wlr_backend.h"

namespace {

struct WaylandRequest {
    WaylandConnection connection;
    ServedBackend served;  // WLR_BACKEND or KDE_BACKEND
};

void* wayland_open(int64_t deadline_ms, DesktopReport* report)
{
    auto* request = static_cast<WaylandRequest*>(calloc(1, sizeof(WaylandRequest)));
    if (!request)
        return nullptr;
    DesktopRoute route = ROUTE_NONE;
    if (!wayland_connection_open(&request->connection, deadline_ms, report)) {
        report_step(report, STEP_WAYLAND_UNREACHABLE);
    } else if (request->connection.offers.toplevel_manager_version != 0) {
        route = ROUTE_WLR_TOPLEVELS;
        request->served.backend = &WLR_BACKEND;
        request->served.state = wlr_backend_open(&request->connection, deadline_ms);
    } else if (request->connection.offers.plasma_management_version != 0) {
        route = ROUTE_KDE_WINDOWS;
        request->served.backend = &KDE_BACKEND;
        request->served.state = kde_backend_open(&request->connection, deadline_ms);
    } else {
        // KWin to a program that no .desktop file names, mutter, weston.
        report_step(report, STEP_NO_WINDOW_LIST);
    }
    if (request->served.state) {
        report->route = route;
        return request;
    }
    wayland_connection_close(&request->connection);
    free(request);
    return nullptr;
}

void wayland_close(void* state)
{
    auto* request = static_cast<WaylandRequest*>(state);
    request->served.backend->close(request->served.state);
    wayland_connection_close(&request->connection);
    free(request);
}

const DesktopBackend WAYLAND_BACKEND = {
    wayland_open, served_count_op<WaylandRequest>, served_copy_op<WaylandRequest>,
    served_own_handle_op<WaylandRequest>, served_switch_op<WaylandRequest>, wayland_close,
};

}  // namespace

const DesktopBackend* kova_backend()
{
    return &WAYLAND_BACKEND;
}
