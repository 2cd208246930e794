// The X11 backend's operations over one X11Session per request.
#include "platform/backends/x11/x11_backend.h"

#include <cstdlib>

#include "platform/backends/x11/x11_entries.h"
#include "platform/backends/x11/x11_own_window.h"
#include "platform/backends/x11/x11_session.h"
#include "platform/backends/x11/x11_switch.h"
#include "platform/backends/x11/x11_texts.h"
#include "platform/backends/x11/x11_window_set.h"

namespace {

// The count reads every window; a copy reads only as far as its room.
uint32_t x11_count(void* state)
{
    auto* session = static_cast<X11Session*>(state);
    return entry_list_count(x11_entries_read(session, UINT32_MAX) ? &session->list : nullptr);
}

uint32_t x11_copy(void* state, unsigned char* entries, uint32_t room)
{
    auto* session = static_cast<X11Session*>(state);
    return entry_list_copy(x11_entries_read(session, room) ? &session->list : nullptr, entries,
                           room);
}

// The own window is found among the window set, by WINDOWID and
// _NET_WM_PID, which the entries do not hold.
HSWITCH x11_own_handle(void* state, HWND hwnd, PID pid)
{
    auto* session = static_cast<X11Session*>(state);
    if (hwnd == NULLHANDLE)
        return x11_own_window(session, pid);
    if (!x11_window_set_read(session))
        return 0;
    x11_window_set_confirm(session);
    return x11_window_set_find(session, hwnd) >= 0 ? hwnd : 0;
}

}  // namespace

const DesktopBackend X11_BACKEND = {
    session_open_op<X11Session, x11_session_open>,
    {x11_count, x11_copy, x11_own_handle,
     session_switch_op<X11Session, x11_switch_to>, session_close_op<X11Session, x11_session_close>},
};
