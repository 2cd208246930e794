// Milliseconds on the monotonic clock: the one clock of every deadline.
#pragma once

#include <cstdint>

int64_t monotonic_ms();
