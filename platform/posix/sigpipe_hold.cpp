// SIGPIPE held back on the calling thread; see the header for why.
#include "platform/posix/sigpipe_hold.h"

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
    // Read before the held code runs, so that the end can tell a SIGPIPE that was already waiting,
    // which it leaves pending, from one raised since.
    hold->was_pending = sigpipe_pending();
}

void sigpipe_hold_end(const SigpipeHold* hold, bool)
{
    if (!hold->was_pending && sigpipe_pending()) {
        sigset_t set = sigpipe_only();
        timespec zero{};
        // Takes the signal while it is still blocked: restoring the mask first could deliver it.
        // The zero timeout keeps this from waiting.
        sigtimedwait(&set, nullptr, &zero);
    }
    pthread_sigmask(SIG_SETMASK, &hold->previous_mask, nullptr);
}
