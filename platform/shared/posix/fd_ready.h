// One descriptor waited on by a request's deadline.
#pragma once

#include <cstdint>

// Waits until fd is ready for events (POLLIN, POLLOUT); false at the
// deadline (monotonic_ms), on a poll error, or when poll reports only a
// failure or a hang-up of the socket. A hang-up with data still queued
// counts as ready, so that it is read to its end first.
bool fd_ready_before(int fd, short events, int64_t deadline_ms);
