// The toplevels of a wlroots desktop, as its foreign-toplevel manager
// announces them, and the Window List read from them once per request.
#pragma once

#include "platform/backends/wlr/wlr_session.h"

// Hears the session's freshly bound manager: each toplevel it announces
// gets a record in session->announced, which its handle's events fill.
void wlr_toplevels_listen(WlrSession* session);

// Reads the Window List once (announced_list_read): nullptr when the
// compositor did not answer by the session's deadline, or a toplevel
// could not be recorded.
const EntryList* wlr_entries(WlrSession* session);

// The toplevel of a Window List handle, or nullptr when the list does not
// hold it (or cannot be read).
WlrToplevel* wlr_listed(WlrSession* session, uint32_t handle);
