// SIGPIPE held back on the calling thread; see the header for why.
#include "platform/shared/posix/sigpipe_hold.h"

#include <ctime>

namespace {

sigset_t sigpipe_only()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool sigpipe_pending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

void sigpipe_hold_begin(SigpipeHold* hold)
{
    sigset_t set = sigpipe_only();
    pthread_sigmask(SIG_BLOCK, &set, &hold->previous_mask);
    hold->was_pending = sigpipe_pending();
}

void sigpipe_hold_end(const SigpipeHold* hold, bool own_write_failed)
{
    if (own_write_failed && !hold->was_pending && sigpipe_pending()) {
        // A failed write raises SIGPIPE on the writing thread, and Linux
        // takes a thread's own pending signals before those sent to the
        // whole process: one sent by someone else at the same time stays.
        sigset_t set = sigpipe_only();
        timespec zero{};
        sigtimedwait(&set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &hold->previous_mask, nullptr);
}
