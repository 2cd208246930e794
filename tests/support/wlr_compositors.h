// The wlroots compositors other than sway that the tests and benchmarks run
// kova on, each started headless as the session's user
// (wayland_test_desktop.h) as a release packages it.
#pragma once

#include <string>

#include "tests/support/wayland_test_desktop.h"

// Named outside any namespace, for the test names ctest shows.
enum Compositor { LABWC, WAYFIRE, PHOC, CAGE, COMPOSITORS };

// "labwc", "wayfire", "phoc", "cage": each one's program.
extern const char* const COMPOSITOR_PROGRAMS[COMPOSITORS];

// Starts the compositor on a desktop of its own (wayland_desktop_prepare,
// with what it reads written there; wayland_desktop_launch) by deadline_ms.
// false when this release has no such program or it does not start
// headless here (the wayfire of Debian 12 and 13 wants a DRM device); *why
// says which, with the end of its log. The desktop is stopped by the
// caller either way.
bool compositor_start(WaylandDesktop* desktop, Compositor compositor, int64_t deadline_ms,
                      std::string* why);
