// Waiting on a Wayland connection with a deadline: no wl_display_roundtrip,
// which blocks for as long as a compositor that stopped answering stays so.
#pragma once

#include <cstdint>

struct wl_display;

// Dispatches events until until(subject) holds; false when the connection
// fails or deadline_ms (monotonic_ms) passes first. The socket is polled
// for the time left; a compositor that stops reading holds back only our
// writes.
bool wayland_dispatch_until(wl_display* display, int64_t deadline_ms,
                            bool (*until)(const void* subject), const void* subject);

// wl_display_sync's answer, bounded by deadline_ms: every request made
// before it has been handled, and its events dispatched, when true.
bool wayland_round_trip(wl_display* display, int64_t deadline_ms);

// The same, but the wait gives up, false, as soon as stop(subject) holds.
bool wayland_round_trip_unless(wl_display* display, int64_t deadline_ms,
                               bool (*stop)(const void* subject), const void* subject);
