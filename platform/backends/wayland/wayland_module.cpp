// libkova-wayland.so, loaded only when a session names a Wayland display
// (module_table.cpp): one connection to the compositor that
// WAYLAND_DISPLAY names, whose registry tells which desktop serves the
// request: the first in DESKTOPS whose global the compositor offers. Every
// call is then handed to that desktop's backend.
#include <cstdlib>

#include "platform/backends/backend_module.h"
#include "platform/backends/kde/kde_backend.h"
#include "platform/backends/served_backend.h"
#include "platform/backends/wayland/wayland_texts.h"
#include "platform/backends/wlr/wlr_backend.h"
#include "platform/shared/wayland/wayland_registry.h"

namespace {

// The window lists a compositor may offer, one line a desktop, the one
// kova prefers first.
const ServedDesktop<WaylandConnection>* const DESKTOPS[] = {
    &WLR_DESKTOP,  // sway, labwc, river, Wayfire, phoc, cage, ...
    &KDE_DESKTOP,  // KWin, to a program a .desktop file names
};
constexpr uint32_t DESKTOP_COUNT = sizeof DESKTOPS / sizeof DESKTOPS[0];
static_assert(DESKTOP_COUNT <= WAYLAND_WANTED_MAX);

struct WaylandRequest {
    WaylandConnection connection;
    ServedBackend served;
};

void* wayland_open(int64_t deadline_ms, DesktopReport* report)
{
    auto* request = static_cast<WaylandRequest*>(calloc(1, sizeof(WaylandRequest)));
    if (!request)
        return nullptr;
    const char* wanted[DESKTOP_COUNT];
    for (uint32_t i = 0; i < DESKTOP_COUNT; i++)
        wanted[i] = DESKTOPS[i]->offer;
    const ServedDesktop<WaylandConnection>* desktop = nullptr;
    if (!wayland_connection_open(&request->connection, wanted, DESKTOP_COUNT, deadline_ms,
                                 report)) {
        report_step(report, &WAYLAND_UNREACHABLE);
    } else {
        for (uint32_t i = 0; i < DESKTOP_COUNT && !desktop; i++)
            if (request->connection.offers[i].version != 0)
                desktop = DESKTOPS[i];
        if (!desktop)
            report_step(report, &WAYLAND_NO_WINDOW_LIST);
    }
    if (desktop) {
        request->served = {desktop->ops, desktop->open(&request->connection, deadline_ms, report)};
        if (request->served.state) {
            report->route = desktop->route;
            return request;
        }
    }
    wayland_connection_close(&request->connection);
    free(request);
    return nullptr;
}

void wayland_close(void* state)
{
    auto* request = static_cast<WaylandRequest*>(state);
    request->served.ops->close(request->served.state);
    wayland_connection_close(&request->connection);
    free(request);
}

const DesktopBackend WAYLAND_BACKEND = {
    wayland_open, SERVED_OPS<WaylandRequest, wayland_close>,
};

}  // namespace

const DesktopBackend* kova_backend()
{
    return &WAYLAND_BACKEND;
}
