// Milliseconds on the monotonic clock: the one clock of every deadline.
#pragma once

#include <cstdint>

int64_t monotonic_ms();
// The same clock in microseconds, sd-bus's unit and fine enough for a
// short watch.
int64_t monotonic_us();
