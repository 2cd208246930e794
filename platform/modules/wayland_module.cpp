// libkova-wayland.so, loaded only when a session names a Wayland display
// (desktop_backend_choice.cpp): one connection to the compositor that
// WAYLAND_DISPLAY names, whose registry tells which backend serves the
// request: wlroots' foreign-toplevel management (sway, labwc, river,
// Wayfire, ...) when offered, else KWin's window management. Every call
// is then handed to the backend that took the request.
#include <cstdlib>

#include "platform/desktop_backend_module.h"
#include "platform/kde/kde_backend.h"
#include "platform/wayland/wayland_registry.h"
#include "platform/wlr/wlr_backend.h"

namespace {

struct WaylandRequest {
    WaylandConnection connection;
    const DesktopBackend* served;  // WLR_BACKEND or KDE_BACKEND
    void* state;                   // its state
};

WaylandRequest* of(void* state)
{
    return static_cast<WaylandRequest*>(state);
}

void* wayland_open(int64_t deadline_ms)
{
    auto* request = static_cast<WaylandRequest*>(calloc(1, sizeof(WaylandRequest)));
    if (!request)
        return nullptr;
    if (wayland_connection_open(&request->connection, deadline_ms)) {
        if (request->connection.offers.toplevel_manager_version != 0) {
            request->served = &WLR_BACKEND;
            request->state = wlr_backend_open(&request->connection, deadline_ms);
        } else if (request->connection.offers.plasma_management_version != 0) {
            request->served = &KDE_BACKEND;
            request->state = kde_backend_open(&request->connection, deadline_ms);
        }
    }
    if (request->state)
        return request;
    wayland_connection_close(&request->connection);
    free(request);
    return nullptr;
}

uint32_t wayland_count(void* state)
{
    return of(state)->served->count(of(state)->state);
}

uint32_t wayland_copy(void* state, SWENTRY* entries, uint32_t room)
{
    return of(state)->served->copy(of(state)->state, entries, room);
}

HSWITCH wayland_own_handle(void* state, HWND hwnd, PID pid)
{
    return of(state)->served->own_handle(of(state)->state, hwnd, pid);
}

uint32_t wayland_switch(void* state, HSWITCH hswitch)
{
    return of(state)->served->switch_to(of(state)->state, hswitch);
}

void wayland_close(void* state)
{
    WaylandRequest* request = of(state);
    request->served->close(request->state);
    wayland_connection_close(&request->connection);
    free(request);
}

const DesktopBackend WAYLAND_BACKEND = {
    wayland_open, wayland_count, wayland_copy, wayland_own_handle, wayland_switch,
    wayland_close,
};

}  // namespace

const DesktopBackend* kova_backend()
{
    return &WAYLAND_BACKEND;
}
