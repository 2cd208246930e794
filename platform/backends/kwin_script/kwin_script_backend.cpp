// The KDE script route's operations over one KwinScriptSession per request.
#include "platform/backends/kwin_script/kwin_script_backend.h"

#include "platform/backends/kwin_script/kwin_script_session.h"
#include "platform/backends/kwin_script/kwin_script_texts.h"

namespace {

// The returned list lives inside the session, so the pointer is good only until the session is
// closed.
const EntryList* script_entries(KwinScriptSession* session)
{
    return kwin_script_entries_read(session) ? &session->list : nullptr;
}

constexpr auto ENTRIES = session_entries_of<KwinScriptSession, script_entries>;

const DesktopOps KWIN_SCRIPT_OPS = {
    entry_list_count_op<ENTRIES>, entry_list_copy_op<ENTRIES>,
    entry_list_own_handle_op<ENTRIES>,
    session_switch_op<KwinScriptSession, kwin_script_switch_to>,
    session_close_op<KwinScriptSession, kwin_script_session_close>,
};

}  // namespace

// Opening the session only records the bus, KWin's owner name and the deadline; the script is
// loaded by the first operation that reads the list, a switch included.
const ServedDesktop<BusPeer> KWIN_SCRIPT_DESKTOP = {
    "org.kde.KWin", &KWIN_SCRIPT_ROUTE,
    session_new<KwinScriptSession, BusPeer, kwin_script_session_open>, &KWIN_SCRIPT_OPS,
};
