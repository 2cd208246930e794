// The GNOME Shell backend's operations over one GnomeSession per request.
#include "platform/gnome/gnome_backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/gnome/gnome_session.h"
#include "platform/entries/entry_of_process.h"

namespace {

void gnome_close(void* state)
{
    auto* session = static_cast<GnomeSession*>(state);
    gnome_session_close(session);
    free(session);
}

// A shell without kova's extension lists nothing: the request is an
// ERROR, and no other backend takes the session.
uint32_t gnome_count(void* state)
{
    auto* session = static_cast<GnomeSession*>(state);
    return gnome_entries_read(session) ? session->entry_count : 0;
}

uint32_t gnome_copy(void* state, SWENTRY* entries, uint32_t room)
{
    auto* session = static_cast<GnomeSession*>(state);
    if (!gnome_entries_read(session))
        return 0;
    uint32_t count = session->entry_count < room ? session->entry_count : room;
    memcpy(entries, session->entries, size_t(count) * sizeof(SWENTRY));
    return count;
}

// A window handle is one of this request's list; else the window of pid
// or of its nearest ancestor that has one (a terminal kova runs in), the
// oldest window of that process first.
HSWITCH gnome_own_handle(void* state, HWND hwnd, PID pid)
{
    auto* session = static_cast<GnomeSession*>(state);
    if (!gnome_entries_read(session))
        return 0;
    if (hwnd != NULLHANDLE)
        return gnome_listed(session, hwnd) ? hwnd : 0;
    return entry_of_process_or_ancestor(session->entries, session->entry_count, pid);
}

uint32_t gnome_switch(void* state, HSWITCH hswitch)
{
    return gnome_switch_to(static_cast<GnomeSession*>(state), hswitch);
}

}  // namespace

void* gnome_backend_open(sd_bus* bus, const char* shell, int64_t deadline_ms)
{
    auto* session = static_cast<GnomeSession*>(malloc(sizeof(GnomeSession)));
    if (session)
        gnome_session_open(session, bus, shell, deadline_ms);
    return session;
}

const DesktopBackend GNOME_BACKEND = {
    nullptr, gnome_count, gnome_copy, gnome_own_handle, gnome_switch, gnome_close,
};
