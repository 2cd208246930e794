// One session bus connection to GNOME Shell for one request: opened by the
// request's first desktop call, shared by the calls after it, closed with
// the request.
#pragma once

#include <cstdint>

#include "platform/gnome/gnome_window_list.h"

struct sd_bus;

// The unique bus name of the shell: at most 255 bytes by the D-Bus rules.
constexpr uint32_t GNOME_BUS_NAME_ROOM = 256;

struct GnomeSession {
    sd_bus* bus;
    char shell[GNOME_BUS_NAME_ROOM];  // org.gnome.Shell's owner when opened
    int64_t deadline_ms;

    // The extension's List, read once: listed[handle - 1] indexes windows.
    GnomeWindow* windows;
    uint32_t window_count;
    uint32_t* listed;
    SWENTRY* entries;
    uint32_t entry_count;
    bool entries_read;
};

// Opens the session bus in a Wayland session (WAYLAND_DISPLAY set and not
// empty) and finds org.gnome.Shell's owner on it, every wait ending by
// deadline_ms. false, with nothing left open, when the session is not
// Wayland, the bus cannot be reached, or no GNOME Shell runs on it.
bool gnome_session_open(GnomeSession* session, int64_t deadline_ms);
void gnome_session_close(GnomeSession* session);

// Reads the Window List into session->entries once through the
// extension's List. false when the extension's object does not answer
// (it is not installed or not enabled, or the shell does not answer by the
// session's deadline).
bool gnome_entries_read(GnomeSession* session);

// The window of a Window List handle, or nullptr when the list does not
// hold it (or cannot be read).
const GnomeWindow* gnome_listed(GnomeSession* session, uint32_t handle);

// As WinSwitchToProgram: 0 once the extension says the window has the
// focus.
uint32_t gnome_switch_to(GnomeSession* session, uint32_t handle);
