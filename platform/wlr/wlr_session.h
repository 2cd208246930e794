// One Wayland connection for one request: opened by the request's first
// desktop call, shared by the calls after it, closed with the request,
// with every toplevel handle the request was given.
#pragma once

#include <cstdint>

#include "platform/switch_list.h"
#include "platform/wlr/wlr_toplevel_list.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct WaylandConnection;
struct zwlr_foreign_toplevel_manager_v1;

struct WlrSession {
    wl_display* display;  // the request's connection's, not the session's own
    wl_seat* seat;  // nullptr when the compositor offers none
    zwlr_foreign_toplevel_manager_v1* manager;
    int64_t deadline_ms;

    // Every handle the manager gave, in the order it announced them (the
    // switch's wait may hear more); each record is allocated on its own,
    // so that a handle's listener keeps its record while this grows.
    WlrToplevel** announced;
    uint32_t announced_count;
    uint32_t announced_room;
    bool out_of_memory;  // a handle was destroyed unrecorded

    // The Window List, built once: listed[handle - 1] is each entry's toplevel.
    WlrToplevel** listed;
    SWENTRY* entries;
    uint32_t entry_count;
    bool entries_read;
};

// Binds the foreign-toplevel manager and the first seat that the
// connection's registry offers, every later wait ending by deadline_ms.
// false, with nothing of the session left, when no manager is offered.
// The connection outlives the session and is closed after it.
bool wlr_session_open(WlrSession* session, WaylandConnection* connection,
                      int64_t deadline_ms);
void wlr_session_close(WlrSession* session);
