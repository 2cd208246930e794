// The GNOME Shell backend's operations over one GnomeSession per request.
#include "platform/backends/gnome/gnome_backend.h"

#include <cstdlib>

#include "platform/backends/gnome/gnome_session.h"

namespace {

void gnome_close(void* state)
{
    auto* session = static_cast<GnomeSession*>(state);
    gnome_session_close(session);
    free(session);
}

// A shell without kova's extension lists nothing: the request is an
// ERROR, and no other backend takes the session.
const EntryList* gnome_entries_of(void* state)
{
    return gnome_entries(static_cast<GnomeSession*>(state));
}

uint32_t gnome_switch(void* state, HSWITCH hswitch)
{
    return gnome_switch_to(static_cast<GnomeSession*>(state), hswitch);
}

}  // namespace

void* gnome_backend_open(SessionBus* bus, const char* shell, int64_t deadline_ms,
                         DesktopReport* report)
{
    auto* session = static_cast<GnomeSession*>(malloc(sizeof(GnomeSession)));
    if (session)
        gnome_session_open(session, bus, shell, deadline_ms, report);
    return session;
}

const DesktopBackend GNOME_BACKEND = {
    nullptr, entry_list_count_op<gnome_entries_of>, entry_list_copy_op<gnome_entries_of>,
    entry_list_own_handle_op<gnome_entries_of>, gnome_switch, gnome_close,
};
