// The backends of the module table: which may serve this process's
// session. The tests put a table of their own (module_table_double.cpp)
// in its place.
#pragma once

#include <cstdint>

#include "platform/backends/desktop_backend.h"

// The next backend that may serve this process's session, from *next on
// (0 at a request's start; the call moves it on): those of a desktop that
// the session's XDG_CURRENT_DESKTOP names first, then the most specific;
// nullptr when none is left. A module is loaded only when the session
// reaches it, so that a request pays for the libraries of the desktops it
// tried and of no other. With none at all, report says why: no variable
// names a desktop, or the module of the one named did not load.
const DesktopBackend* desktop_backend_next(uint32_t* next, DesktopReport* report);
