// One connection to KWin for one request: opened by the request's first
// desktop call, shared by the calls after it, closed with the request, with
// every window object the request asked for.
#pragma once

#include <cstdint>

#include "platform/kde/kde_window_list.h"

struct wl_display;
struct wl_registry;
struct org_kde_plasma_window_management;

struct KdeSession {
    wl_display* display;
    wl_registry* registry;
    org_kde_plasma_window_management* management;
    uint32_t management_version;  // as bound; 0 until the registry offers it
    uint32_t management_name;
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

// Connects to the compositor that WAYLAND_DISPLAY names and binds its
// org_kde_plasma_window_management, every wait ending by deadline_ms.
// false, with nothing left open, when there is no such compositor, it
// offers this program no window management, or it does not answer in time.
bool kde_session_open(KdeSession* session, int64_t deadline_ms);
void kde_session_close(KdeSession* session);

// Reads the Window List into session->entries once. false when KWin did
// not answer by the session's deadline, or a window could not be recorded.
bool kde_entries_read(KdeSession* session);

// The window of a Window List handle, or nullptr when the list does not
// hold it (or cannot be read).
KdeWindow* kde_listed(KdeSession* session, uint32_t handle);

// As WinSwitchToProgram: 0 once KWin says the handle's window is active.
uint32_t kde_switch_to(KdeSession* session, uint32_t handle);
