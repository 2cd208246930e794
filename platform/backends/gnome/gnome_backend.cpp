// The GNOME Shell backend's operations over one GnomeSession per request.
#include "platform/backends/gnome/gnome_backend.h"

#include "platform/backends/gnome/gnome_session.h"
#include "platform/backends/gnome/gnome_texts.h"

namespace {

// A shell without kova's extension lists nothing: the request is an
// ERROR, and no other backend takes the session.
constexpr auto ENTRIES = session_entries_of<GnomeSession, gnome_entries>;

const DesktopOps GNOME_OPS = {
    entry_list_count_op<ENTRIES>, entry_list_copy_op<ENTRIES>,
    entry_list_own_handle_op<ENTRIES>, session_switch_op<GnomeSession, gnome_switch_to>,
    session_close_op<GnomeSession, gnome_session_close>,
};

}  // namespace

const ServedDesktop<BusPeer> GNOME_DESKTOP = {
    "org.gnome.Shell", &GNOME_ROUTE, session_new<GnomeSession, BusPeer, gnome_session_open>,
    &GNOME_OPS,
};
