// The switch: unminimize, activate on our seat, and wait for the toplevel's
// state to say activated.
#include "platform/backends/wlr/wlr_switch.h"

#include <wayland-client.h>

#include "platform/backends/wlr/wlr_toplevels.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

uint32_t wlr_switch_to(WlrSession* session, HSWITCH hswitch)
{
    uint32_t answer;
    WlrToplevel* toplevel =
        announced_switch_target(&session->toplevels, WLR_TOPLEVEL_KIND, hswitch, &answer);
    if (!toplevel)
        return answer;
    if (!session->seat)
        return 1;
    if (toplevel->states & WLR_STATE_MINIMIZED)
        zwlr_foreign_toplevel_handle_v1_unset_minimized(toplevel->handle);
    zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, session->seat);
    // Round trip 4 of a switch: a compositor that acts on the request as
    // it reads it (wlroots' do) sends the new state at once; one that takes
    // longer is waited for until the deadline.
    return announced_switch_wait(&session->toplevels, WLR_TOPLEVEL_KIND, toplevel);
}
