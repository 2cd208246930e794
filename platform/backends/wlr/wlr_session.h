// One Wayland connection for one request: opened by the request's first
// desktop call, shared by the calls after it, closed with the request,
// with every toplevel handle the request was given.
#pragma once

#include <cstdint>

#include "platform/backends/wlr/wlr_toplevel_list.h"
#include "platform/shared/wayland/announced_list.h"

struct wl_seat;
struct WaylandConnection;
struct zwlr_foreign_toplevel_manager_v1;

struct WlrSession {
    wl_seat* seat;  // nullptr when the compositor offers none
    zwlr_foreign_toplevel_manager_v1* manager;
    // Every handle the manager gave, and the Window List of them.
    AnnouncedList<WlrToplevel> toplevels;
};

// Binds the foreign-toplevel manager and the first seat that the
// connection's registry offers, every later wait ending by deadline_ms, and
// reads the order the compositor announces in (wlr_announce_order.h).
// false, with nothing of the session left, when no manager is offered.
// The connection outlives the session and is closed after it.
bool wlr_session_open(WlrSession* session, WaylandConnection* connection, int64_t deadline_ms,
                      DesktopReport* report);
void wlr_session_close(WlrSession* session);
