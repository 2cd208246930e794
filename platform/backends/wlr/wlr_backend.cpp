// The wlroots backend's operations over one WlrSession per request.
#include "platform/backends/wlr/wlr_backend.h"

#include "platform/backends/wlr/wlr_session.h"
#include "platform/backends/wlr/wlr_switch.h"
#include "platform/backends/wlr/wlr_texts.h"
#include "platform/backends/wlr/wlr_toplevels.h"

namespace {

constexpr auto ENTRIES = session_entries_of<WlrSession, wlr_entries>;

// The protocol names no process, so kova's own window cannot be found by
// its pid; a window handle is one of this request's list.
HSWITCH wlr_own_handle(void* state, HWND hwnd, PID)
{
    auto* session = static_cast<WlrSession*>(state);
    if (hwnd == NULLHANDLE)
        return 0;
    return wlr_listed(session, hwnd) ? hwnd : 0;
}

const DesktopOps WLR_OPS = {
    entry_list_count_op<ENTRIES>, entry_list_copy_op<ENTRIES>, wlr_own_handle,
    session_switch_op<WlrSession, wlr_switch_to>, session_close_op<WlrSession, wlr_session_close>,
};

}  // namespace

const ServedDesktop<WaylandConnection> WLR_DESKTOP = {
    "zwlr_foreign_toplevel_manager_v1", &WLR_ROUTE,
    session_new<WlrSession, WaylandConnection, wlr_session_open>, &WLR_OPS,
};
