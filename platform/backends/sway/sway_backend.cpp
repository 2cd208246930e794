// The sway backend's operations over one SwaySession per request.
#include "platform/backends/sway/sway_backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/backends/sway/sway_session.h"
#include "platform/backends/sway/sway_switch.h"
#include "platform/backends/sway/sway_texts.h"

namespace {

SWENTRY entry_of(const SwayView& view)
{
    SWENTRY entry{};
    entry.hswitch = view.id;
    entry.swctl.hwnd = view.id;
    entry.swctl.idProcess = view.pid;
    // A scratchpad view is sway's minimized window: hidden, and brought
    // back by the switch.
    entry.swctl.uchVisibility = view.scratchpad ? SWL_INVISIBLE : SWL_VISIBLE;
    // sway says of no view that it skips the task bar.
    entry.swctl.fbJump = window_kind_jump(view.kind, false);
    static_assert(sizeof entry.swctl.szSwtitle == sizeof view.title);
    memcpy(entry.swctl.szSwtitle, view.title, sizeof view.title);
    return entry;
}

// The entries of the tree's one read.
const EntryList* sway_entries(void* state)
{
    auto* session = static_cast<SwaySession*>(state);
    if (session->list.read)
        return &session->list;
    if (!sway_session_views_read(session) ||
        !entry_list_make(&session->list, session->view_count))
        return nullptr;
    for (uint32_t i = 0; i < session->view_count; i++)
        session->list.entries[i] = entry_of(session->views[i]);
    session->list.count = session->view_count;
    session->list.read = true;
    return &session->list;
}

}  // namespace

const DesktopBackend SWAY_BACKEND = {
    session_open_op<SwaySession, sway_session_open>,
    {entry_list_count_op<sway_entries>, entry_list_copy_op<sway_entries>,
     entry_list_own_handle_op<sway_entries>, session_switch_op<SwaySession, sway_switch_to>,
     session_close_op<SwaySession, sway_session_close>},
};
