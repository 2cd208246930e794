// The backends of the module table: which may serve this process's
// session. The tests put a table of their own (module_table_double.cpp)
// in its place.
#pragma once

#include <cstdint>

#include "platform/backends/desktop_backend.h"

constexpr uint32_t DESKTOP_BACKENDS_MAX = 8;

// The backends that may serve this process's session, most specific first,
// at most room of them: the session opens each in turn until one accepts.
// With none, report says why: no variable names a desktop, or the module of
// the one named did not load.
uint32_t desktop_backends_for_session(const DesktopBackend** backends,
                                      uint32_t room, DesktopReport* report);
