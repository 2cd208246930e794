// The caller's own window on X11: the window of the terminal that runs it.
#pragma once

#include "platform/backends/x11/x11_session.h"

// The terminal's window named by WINDOWID (that window or a child of it:
// the walk goes up to the listed window that holds it); else the listed
// window whose client's process is pid or its nearest ancestor, pid 1
// never counting. A client's process is the one the X server names
// (X-Resource's local client pid); only for a client it names none of
// (over TCP, from another host, or no X-Resource) the window's
// _NET_WM_PID, and then a window whose WM_CLIENT_MACHINE names another
// host never counts. XCB_WINDOW_NONE when there is none.
xcb_window_t x11_own_window(X11Session* session, uint32_t pid);
