// KWin's window management for one request, on the request's Wayland
// connection: bound by the request's first desktop call, shared by the
// calls after it, released with the request, with every window object the
// request asked for.
#pragma once

#include <cstdint>

#include "platform/kde/kde_window_list.h"

struct wl_display;
struct org_kde_plasma_window_management;
struct WaylandConnection;

struct KdeSession {
    wl_display* display;  // the request's connection's, not the session's own
    org_kde_plasma_window_management* management;
    uint32_t management_version;  // as bound
    int64_t deadline_ms;

    // Every window the management announced, in its order (the switch's
    // wait may hear more); each record is allocated on its own, so that a
    // window's listener keeps its record while this grows.
    KdeWindow** announced;
    uint32_t announced_count;
    uint32_t announced_room;
    bool out_of_memory;  // a window was announced unrecorded

    // The Window List, built once: listed[handle - 1] is each entry's window.
    KdeWindow** listed;
    SWENTRY* entries;
    uint32_t entry_count;
    bool entries_read;
};

// Binds the org_kde_plasma_window_management that the connection's
// registry offers, every later wait ending by deadline_ms. false, with
// nothing of the session left, when KWin offers this program none. The
// connection outlives the session and is closed after it.
bool kde_session_open(KdeSession* session, WaylandConnection* connection,
                      int64_t deadline_ms);
void kde_session_close(KdeSession* session);

// Reads the Window List into session->entries once. false when KWin did
// not answer by the session's deadline, or a window could not be recorded.
bool kde_entries_read(KdeSession* session);

// The window of a Window List handle, or nullptr when the list does not
// hold it (or cannot be read).
KdeWindow* kde_listed(KdeSession* session, uint32_t handle);

// As WinSwitchToProgram: 0 once KWin says the handle's window is active.
uint32_t kde_switch_to(KdeSession* session, uint32_t handle);
