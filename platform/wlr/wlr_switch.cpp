// The switch: unminimize, activate on our seat, and wait for the toplevel's
// state to say activated.
#include "platform/wlr/wlr_switch.h"

#include <wayland-client.h>

#include "platform/posix/monotonic_clock.h"
#include "platform/wayland/wayland_wait.h"
#include "platform/wlr/wlr_toplevels.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace {

// How long the compositor gets to activate the toplevel.
constexpr int64_t SWITCH_WAIT_MS = 1000;

bool activated_or_closed(const void* subject)
{
    const auto* toplevel = static_cast<const WlrToplevel*>(subject);
    return toplevel->closed || (toplevel->states & WLR_STATE_ACTIVATED) != 0;
}

}  // namespace

uint32_t wlr_switch_to(WlrSession* session, HSWITCH hswitch)
{
    WlrToplevel* toplevel = wlr_listed(session, hswitch);
    if (!toplevel || toplevel->closed)
        return 1;
    if (toplevel->states & WLR_STATE_ACTIVATED)
        return 0;
    if (!session->seat)
        return 1;
    int64_t deadline_ms = monotonic_ms() + SWITCH_WAIT_MS;
    if (deadline_ms > session->toplevels.deadline_ms)
        deadline_ms = session->toplevels.deadline_ms;
    if (toplevel->states & WLR_STATE_MINIMIZED)
        zwlr_foreign_toplevel_handle_v1_unset_minimized(toplevel->handle);
    zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, session->seat);
    // Round trip 4 of a switch: a compositor that acts on the request as
    // it reads it (wlroots' do) has sent the new state before the answer;
    // one that takes longer is waited for until the deadline.
    wl_display* display = session->toplevels.display;
    bool activated = wayland_round_trip(display, deadline_ms) &&
        wayland_dispatch_until(display, deadline_ms, activated_or_closed, toplevel) &&
        !toplevel->closed;
    return activated ? 0 : 1;
}
