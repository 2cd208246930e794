// The KDE Plasma backend's operations over one KdeSession per request.
#include "platform/kde/kde_backend.h"

#include <cstdlib>

#include "platform/kde/kde_session.h"

namespace {

// The state comes from malloc in kde_backend_open, so it goes back with free, after the close has
// released the session's proxies.
void kde_close(void* state)
{
    auto* session = static_cast<KdeSession*>(state);
    kde_session_close(session);
    free(session);
}

const EntryList* kde_entries_of(void* state)
{
    return kde_entries(static_cast<KdeSession*>(state));
}

uint32_t kde_switch(void* state, HSWITCH hswitch)
{
    return kde_switch_to(static_cast<KdeSession*>(state), hswitch);
}

}  // namespace

void* kde_backend_open(WaylandConnection* connection, int64_t deadline_ms)
{
    auto* session = static_cast<KdeSession*>(malloc(sizeof(KdeSession)));
    // A failed malloc skips the open and falls through to return nullptr as well. A failed open
    // leaves nothing in the session to close, so its memory is only freed.
    if (session && !kde_session_open(session, connection, deadline_ms)) {
        free(session);
        return nullptr;
    }
    return session;
}

const DesktopBackend KDE_BACKEND = {
    nullptr, entry_list_count_op<kde_entries_of>, entry_list_copy_op<kde_entries_of>,
    entry_list_own_handle_op<kde_entries_of>, kde_switch, kde_close,
};
