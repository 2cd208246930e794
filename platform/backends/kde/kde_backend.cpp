// The KDE Plasma backend's operations over one KdeSession per request.
#include "platform/backends/kde/kde_backend.h"

#include "platform/backends/kde/kde_session.h"
#include "platform/backends/kde/kde_texts.h"

namespace {

// The count, copy and own-handle operations all read through kde_entries, so they work from the
// same session's list.
constexpr auto ENTRIES = session_entries_of<KdeSession, kde_entries>;

// Filled by position: the order must stay that of DesktopOps's members.
const DesktopOps KDE_OPS = {
    entry_list_count_op<ENTRIES>, entry_list_copy_op<ENTRIES>,
    entry_list_own_handle_op<ENTRIES>, session_switch_op<KdeSession, kde_switch_to>,
    session_close_op<KdeSession, kde_session_close>,
};

}  // namespace

// Opening fails when kde_session_open cannot bind the management global.
const ServedDesktop<WaylandConnection> KDE_DESKTOP = {
    "org_kde_plasma_window_management", &KDE_ROUTE,
    session_new<KdeSession, WaylandConnection, kde_session_open>, &KDE_OPS,
};
