// The windows a task switcher would list, read once per session: the
// client list of an EWMH window manager, else the ICCCM way (windows with
// WM_STATE, inside their frames too), else with no window manager the
// root's viewable children.
#pragma once

#include "platform/backends/x11/x11_session.h"

// Reads the set unless the session has it. With an EWMH window manager
// the check of its _NET_SUPPORTING_WM_CHECK window is only sent here, so
// that it rides with the caller's next batch: see x11_window_set_confirm.
// false when the root window cannot be read.
bool x11_window_set_read(X11Session* session);

// After the caller sent its batch of requests about the set's windows:
// true when the set stands. false when the window manager's check window
// proved stale (the window manager is gone) and the set was read again the
// ICCCM way: the caller discards its batch and asks again.
bool x11_window_set_confirm(X11Session* session);

// The index of window in the set, or -1.
int64_t x11_window_set_find(const X11Session* session, xcb_window_t window);
