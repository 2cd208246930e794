// The KDE Plasma backend's operations over one KdeSession per request.
#include "platform/kde/kde_backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/kde/kde_session.h"
#include "platform/entries/entry_of_process.h"

namespace {

void kde_close(void* state)
{
    auto* session = static_cast<KdeSession*>(state);
    kde_session_close(session);
    free(session);
}

uint32_t kde_count(void* state)
{
    auto* session = static_cast<KdeSession*>(state);
    return kde_entries_read(session) ? session->entry_count : 0;
}

uint32_t kde_copy(void* state, SWENTRY* entries, uint32_t room)
{
    auto* session = static_cast<KdeSession*>(state);
    if (!kde_entries_read(session))
        return 0;
    uint32_t count = session->entry_count < room ? session->entry_count : room;
    memcpy(entries, session->entries, size_t(count) * sizeof(SWENTRY));
    return count;
}

// A window handle is one of this request's list; else the window of pid
// or of its nearest ancestor that has one (a terminal kova runs in), the
// oldest window of that process first.
HSWITCH kde_own_handle(void* state, HWND hwnd, PID pid)
{
    auto* session = static_cast<KdeSession*>(state);
    if (!kde_entries_read(session))
        return 0;
    if (hwnd != NULLHANDLE)
        return kde_listed(session, hwnd) ? hwnd : 0;
    return entry_of_process_or_ancestor(session->entries, session->entry_count, pid);
}

uint32_t kde_switch(void* state, HSWITCH hswitch)
{
    return kde_switch_to(static_cast<KdeSession*>(state), hswitch);
}

}  // namespace

void* kde_backend_open(WaylandConnection* connection, int64_t deadline_ms)
{
    auto* session = static_cast<KdeSession*>(malloc(sizeof(KdeSession)));
    if (session && !kde_session_open(session, connection, deadline_ms)) {
        free(session);
        return nullptr;
    }
    return session;
}

const DesktopBackend KDE_BACKEND = {
    nullptr, kde_count, kde_copy, kde_own_handle, kde_switch, kde_close,
};
