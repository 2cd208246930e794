// Waiting for X events with a deadline, so no desktop call can hang on a
// window manager that does not answer.
#pragma once

#include <cstdint>

#include <xcb/xcb.h>

// The next event, or nullptr once deadline_ms (monotonic_ms) has passed,
// the connection failed, or its socket or poll(2) itself did. The caller
// frees the event.
xcb_generic_event_t* x11_next_event_before(xcb_connection_t* connection,
                                           int64_t deadline_ms);
