// The Window List entries of the session's window set: title, whether a
// task switcher offers the window, and whether it is hidden.
#pragma once

#include "platform/backends/x11/x11_session.h"

// Reads the entries into session->list unless it has them; false when the window
// set cannot be read. Windows that went away since the set was read are
// left out, as are untitled windows on a desktop without window manager.
bool x11_entries_read(X11Session* session);
