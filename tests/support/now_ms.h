// The tests' clock: milliseconds on the monotonic clock, for their
// deadlines and for timing kova from outside.
#pragma once

#include <time.h>

#include <cstdint>

inline int64_t now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
