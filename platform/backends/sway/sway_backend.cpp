// The sway backend's operations over one SwaySession per request.
#include "platform/backends/sway/sway_backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/backends/sway/sway_session.h"
#include "platform/backends/sway/sway_switch.h"

namespace {

void* sway_open(int64_t deadline_ms, DesktopReport* report)
{
    auto* session = static_cast<SwaySession*>(malloc(sizeof(SwaySession)));
    if (session && !sway_session_open(session, deadline_ms, report)) {
        free(session);
        return nullptr;
    }
    if (session)
        report->route = ROUTE_SWAY_IPC;
    return session;
}

void sway_close(void* state)
{
    auto* session = static_cast<SwaySession*>(state);
    sway_session_close(session);
    free(session);
}

SWENTRY entry_of(const SwayView& view)
{
    SWENTRY entry{};
    entry.hswitch = view.id;
    entry.swctl.hwnd = view.id;
    entry.swctl.idProcess = view.pid;
    // A scratchpad view is sway's minimized window: hidden, and brought
    // back by the switch.
    entry.swctl.uchVisibility = view.scratchpad ? SWL_INVISIBLE : SWL_VISIBLE;
    entry.swctl.fbJump = SWL_JUMPABLE;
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

uint32_t sway_switch(void* state, HSWITCH hswitch)
{
    return sway_switch_to(static_cast<SwaySession*>(state), hswitch);
}

}  // namespace

const DesktopBackend SWAY_BACKEND = {
    sway_open, entry_list_count_op<sway_entries>, entry_list_copy_op<sway_entries>,
    entry_list_own_handle_op<sway_entries>, sway_switch, sway_close,
};
