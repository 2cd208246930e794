// Writing to a pipe or socket whose reader is gone raises SIGPIPE, which
// ends the process by default. Code that a library may run in someone
// else's process cannot change how that process handles the signal, so it
// holds SIGPIPE back on its own thread for the duration of the writes.
#pragma once

#include <signal.h>

struct SigpipeHold {
    sigset_t previous_mask;
    bool was_pending;
};

void sigpipe_hold_begin(SigpipeHold* hold);

// Drops a SIGPIPE raised since sigpipe_hold_begin and restores the mask.
void sigpipe_hold_end(const SigpipeHold* hold, bool own_write_failed);
