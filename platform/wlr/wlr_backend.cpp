// The wlroots backend's operations over one WlrSession per request.
#include "platform/wlr/wlr_backend.h"

#include <cstdlib>

#include "platform/wlr/wlr_session.h"
#include "platform/wlr/wlr_switch.h"
#include "platform/wlr/wlr_toplevels.h"

namespace {

void wlr_close(void* state)
{
    auto* session = static_cast<WlrSession*>(state);
    wlr_session_close(session);
    free(session);
}

const EntryList* wlr_entries_of(void* state)
{
    return wlr_entries(static_cast<WlrSession*>(state));
}

// The protocol names no process, so kova's own window cannot be found by
// its pid; a window handle is one of this request's list.
HSWITCH wlr_own_handle(void* state, HWND hwnd, PID)
{
    auto* session = static_cast<WlrSession*>(state);
    if (hwnd == NULLHANDLE)
        return 0;
    return wlr_listed(session, hwnd) ? hwnd : 0;
}

uint32_t wlr_switch(void* state, HSWITCH hswitch)
{
    return wlr_switch_to(static_cast<WlrSession*>(state), hswitch);
}

}  // namespace

void* wlr_backend_open(WaylandConnection* connection, int64_t deadline_ms)
{
    auto* session = static_cast<WlrSession*>(malloc(sizeof(WlrSession)));
    if (session && !wlr_session_open(session, connection, deadline_ms)) {
        free(session);
        return nullptr;
    }
    return session;
}

const DesktopBackend WLR_BACKEND = {
    nullptr, entry_list_count_op<wlr_entries_of>, entry_list_copy_op<wlr_entries_of>,
    wlr_own_handle, wlr_switch, wlr_close,
};
