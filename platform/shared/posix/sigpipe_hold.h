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

// Restores the mask. Before that, when own_write_failed (the caller's write
// saw EPIPE, or its connection broke) and a SIGPIPE became pending during
// the hold, takes one SIGPIPE back: the one its write raised on this thread
// where there is one. Otherwise a pending SIGPIPE, such as one that another
// process sent, is left to be delivered once the mask is restored.
void sigpipe_hold_end(const SigpipeHold* hold, bool own_write_failed);
