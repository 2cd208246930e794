// How long a switch may wait for the desktop to say that the window has the
// focus: the same for every backend that waits for it.
#pragma once

#include <cstdint>

// The desktop's time to give the focus to the window asked for.
constexpr int64_t SWITCH_WAIT_MS = 1000;

// SWITCH_WAIT_MS from now (monotonic_ms), or the request's own deadline
// where that comes first.
int64_t switch_deadline_ms(int64_t request_deadline_ms);
