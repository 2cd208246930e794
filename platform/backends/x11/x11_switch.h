// Switching to a window of the session's window set, confirmed the way a
// user sees it.
#pragma once

#include "platform/backends/x11/x11_session.h"

// 0 once the window has the focus: with an EWMH window manager, once
// _NET_ACTIVE_WINDOW names it or a transient of it (a modal dialog the
// window manager gave the focus to instead); without one, once the input
// focus is on it. Nonzero when the window is not listed, or the focus did
// not get there within a second.
uint32_t x11_switch_to(X11Session* session, xcb_window_t window);
