// KWin's window management for one request, on the request's Wayland
// connection: bound by the request's first desktop call, shared by the
// calls after it, released with the request, with every window object the
// request asked for.
#pragma once

#include <cstdint>

#include "platform/backends/kde/kde_window_list.h"
#include "platform/shared/wayland/announced_list.h"

struct org_kde_plasma_window_management;
struct WaylandConnection;

struct KdeSession {
    org_kde_plasma_window_management* management;
    uint32_t management_version;  // as bound
    // Every window the management announced, and the Window List of them.
    AnnouncedList<KdeWindow> windows;
};

// Binds the org_kde_plasma_window_management that the connection's
// registry offers, every later wait ending by deadline_ms. false, with
// nothing of the session left, when KWin offers this program none. The
// connection outlives the session and is closed after it.
bool kde_session_open(KdeSession* session, WaylandConnection* connection, int64_t deadline_ms,
                      DesktopReport* report);
void kde_session_close(KdeSession* session);

// Reads the Window List once (announced_list_read): nullptr when KWin did
// not answer by the session's deadline, or a window could not be recorded.
const EntryList* kde_entries(KdeSession* session);

// The window of a Window List handle, or nullptr when the list does not
// hold it (or cannot be read).
KdeWindow* kde_listed(KdeSession* session, uint32_t handle);

// As WinSwitchToProgram: 0 once KWin says the handle's window is active.
uint32_t kde_switch_to(KdeSession* session, uint32_t handle);
