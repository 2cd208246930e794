// The sway backend's operations over one SwaySession per request.
#include "platform/sway/sway_backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/linux/parent_process.h"
#include "platform/sway/sway_session.h"
#include "platform/sway/sway_switch.h"

namespace {

void* sway_open(int64_t deadline_ms)
{
    auto* session = static_cast<SwaySession*>(malloc(sizeof(SwaySession)));
    // A failed open has already released whatever it acquired, so only the allocation itself is
    // left to free.
    if (session && !sway_session_open(session, deadline_ms)) {
        free(session);
        return nullptr;
    }
    return session;
}

void sway_close(void* state)
{
    auto* session = static_cast<SwaySession*>(state);
    sway_session_close(session);
    free(session);
}

// The first call fetches the tree and later ones reuse it, so the count agrees with what sway_copy
// fills in. A failed read also gives 0.
uint32_t sway_count(void* state)
{
    auto* session = static_cast<SwaySession*>(state);
    return sway_session_views_read(session) ? session->view_count : 0;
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
    // The whole array is copied, terminator and tail included, which the assertion on equal sizes
    // permits.
    memcpy(entry.swctl.szSwtitle, view.title, sizeof view.title);
    return entry;
}

uint32_t sway_copy(void* state, SWENTRY* entries, uint32_t room)
{
    auto* session = static_cast<SwaySession*>(state);
    if (!sway_session_views_read(session))
        return 0;
    // With 5 views and room for 3, the first 3 are copied, those with the lowest ids, since the
    // views are sorted by id.
    uint32_t count = session->view_count < room ? session->view_count : room;
    for (uint32_t i = 0; i < count; i++)
        entries[i] = entry_of(session->views[i]);
    return count;
}

// hwnd 0: the view of process pid or of its nearest ancestor, process 1
// never counting.
HSWITCH sway_own_handle(void* state, HWND hwnd, PID pid)
{
    auto* session = static_cast<SwaySession*>(state);
    if (!sway_session_views_read(session))
        return 0;
    // A given window is only checked against the tree, and pid plays no part. A window the tree
    // does not hold gives 0.
    if (hwnd != NULLHANDLE)
        return sway_session_find(session, hwnd) ? hwnd : 0;
    uint32_t chain[ANCESTRY_MAX];
    uint32_t length = process_ancestry(pid, chain, ANCESTRY_MAX);
    // The chain is the outer loop so that the nearest process wins over the order of the views.
    // For a chain of 300, 200, a view of 300 is returned even if a view of 200 stands earlier in
    // the array. Among several views of one process the lowest id is returned.
    for (uint32_t depth = 0; depth < length; depth++)
        for (uint32_t i = 0; i < session->view_count; i++)
            if (session->views[i].pid == chain[depth])
                return session->views[i].id;
    return 0;
}

uint32_t sway_switch(void* state, HSWITCH hswitch)
{
    return sway_switch_to(static_cast<SwaySession*>(state), hswitch);
}

}  // namespace

// The initializers go by position, so their order must follow the fields of DesktopBackend.
const DesktopBackend SWAY_BACKEND = {
    sway_open, sway_count, sway_copy, sway_own_handle, sway_switch, sway_close,
};
