// One session bus connection to GNOME Shell for one request: opened by the
// request's first desktop call, shared by the calls after it, closed with
// the request.
#pragma once

#include <cstdint>

#include "platform/backends/gnome/gnome_window_list.h"
#include "platform/interface/desktop_report.h"
#include "platform/shared/dbus/session_bus.h"
#include "platform/shared/entries/entry_list.h"

struct GnomeSession {
    SessionBus* bus;             // the request's, not the session's own
    char shell[BUS_NAME_ROOM];   // org.gnome.Shell's owner when opened
    int64_t deadline_ms;
    DesktopReport* report;       // the request's, for a diagnosis

    // The extension's List, read once: listed[handle - 1] indexes windows.
    GnomeWindow* windows;
    uint32_t window_count;
    uint32_t* listed;
    EntryList list;
};

// The shell on the request's session bus, where peer's owner owns
// org.gnome.Shell, every wait ending by deadline_ms. The bus and report
// outlive the session; the bus is closed after it. Always true: a shell
// without kova's extension takes the session and lists nothing.
bool gnome_session_open(GnomeSession* session, BusPeer* peer, int64_t deadline_ms,
                        DesktopReport* report);
void gnome_session_close(GnomeSession* session);

// Reads the Window List into session->list once through the extension's
// List. nullptr when the extension's object does not answer (it is not
// installed or not enabled, or the shell does not answer by the session's
// deadline); a later call tries again. A request that diagnoses then has
// the shell say, once, what it makes of the extension.
const EntryList* gnome_entries(GnomeSession* session);

// The window of a Window List handle, or nullptr when the list does not
// hold it (or cannot be read).
const GnomeWindow* gnome_listed(GnomeSession* session, uint32_t handle);

// As WinSwitchToProgram: 0 once the extension says the window has the
// focus.
uint32_t gnome_switch_to(GnomeSession* session, uint32_t handle);
