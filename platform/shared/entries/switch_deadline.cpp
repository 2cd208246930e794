// The switch's wait, capped by the request's deadline.
#include "platform/shared/entries/switch_deadline.h"

#include "platform/shared/posix/monotonic_clock.h"

int64_t switch_deadline_ms(int64_t request_deadline_ms)
{
    int64_t deadline_ms = monotonic_ms() + SWITCH_WAIT_MS;
    return deadline_ms < request_deadline_ms ? deadline_ms : request_deadline_ms;
}
