// The Window List entries of the session's window set: title, whether a
// task switcher offers the window, and whether it is hidden.
#pragma once

#include "platform/backends/x11/x11_session.h"

// Reads entries into session->list, in list order, until it holds wanted
// of them or every window of the set; what it holds is kept for the rest
// of the request. false when the window set cannot be read. Windows that
// went away since the set was read are left out, as are untitled windows
// on a desktop without window manager.
bool x11_entries_read(X11Session* session, uint32_t wanted);
