// The KDE Plasma backend's operations over one KdeSession per request.
#include "platform/backends/kde/kde_backend.h"

#include "platform/backends/kde/kde_session.h"

namespace {

constexpr auto ENTRIES = session_entries_of<KdeSession, kde_entries>;

}  // namespace

void* kde_backend_open(WaylandConnection* connection, int64_t deadline_ms)
{
    return session_new<KdeSession, WaylandConnection, kde_session_open>(connection, deadline_ms);
}

const DesktopBackend KDE_BACKEND = {
    nullptr, entry_list_count_op<ENTRIES>, entry_list_copy_op<ENTRIES>,
    entry_list_own_handle_op<ENTRIES>, session_switch_op<KdeSession, kde_switch_to>,
    session_close_op<KdeSession, kde_session_close>,
};
