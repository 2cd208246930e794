// What one request found out about the way its desktop serves it: which
// route took the session, or why none did, and whether the window list
// could be read. Plain values, filled by the backends as they open and
// read, for a front end that explains them (kova-list); kova and KOVA2
// never look at them, and nothing here is ever printed below the front end.
#pragma once

#include <cstdint>

// The route that serves the session: one per backend, and for X11 one per
// kind of window list. ROUTE_X11 is an X server whose list was not read.
enum DesktopRoute : uint32_t {
    ROUTE_NONE,
    ROUTE_X11,
    ROUTE_X11_EWMH,         // _NET_CLIENT_LIST of an EWMH window manager
    ROUTE_X11_ICCCM,        // the windows a window manager marks with WM_STATE
    ROUTE_X11_BARE,         // no window manager: the mapped top-level windows
    ROUTE_SWAY_IPC,
    ROUTE_WLR_TOPLEVELS,    // zwlr_foreign_toplevel_manager_v1
    ROUTE_KDE_WINDOWS,      // org_kde_plasma_window_management
    ROUTE_KWIN_SCRIPT,      // a KWin script of kova's own, over the session bus
    ROUTE_GNOME_EXTENSION,  // kova's GNOME Shell extension, over the session bus
    ROUTE_COUNT
};

// Why no route took the session, or why the one that took it lists
// nothing (GNOME Shell without a working extension of kova's).
enum DesktopStep : uint32_t {
    STEP_NONE,
    STEP_NO_VARIABLES,         // neither DISPLAY nor WAYLAND_DISPLAY is set
    STEP_NO_MODULE,            // detail: the module file that did not load
    STEP_X_UNREACHABLE,        // no X server accepts a connection at DISPLAY
    STEP_X_REFUSED,            // the X server refused the connection
    STEP_X_AUTHORITY_STALLED,  // the X authority file was not read in time
    STEP_SWAY_UNREACHABLE,     // nothing accepts a connection at SWAYSOCK/I3SOCK
    STEP_WAYLAND_UNREACHABLE,  // no compositor answers at WAYLAND_DISPLAY
    STEP_NO_WINDOW_LIST,       // the compositor offers kova no window list
    // GNOME Shell's word on kova's extension, asked only on diagnosis:
    STEP_GNOME_EXTENSION_UNKNOWN,      // not among the shell's extensions
    STEP_GNOME_EXTENSION_DISABLED,
    STEP_GNOME_EXTENSION_OUT_OF_DATE,  // made for other releases of the shell
    STEP_GNOME_EXTENSION_ERROR,        // error: the shell's message
    STEP_GNOME_EXTENSION_SILENT,       // enabled, and yet it did not list
    STEP_COUNT
};

constexpr uint32_t REPORT_TEXT_ROOM = 256;
constexpr uint32_t REPORT_VERSION_ROOM = 32;

struct DesktopReport {
    // Set by the front end before the desktop opens: a route whose list
    // fails then spends what is left of the request's time asking why
    // (GNOME Shell's word on kova's extension). Never set for kova.
    bool diagnose;
    DesktopRoute route;
    DesktopStep step;
    bool list_failed;  // the list was asked for and could not be read
    bool timed_out;    // a desktop call failed once the deadline had passed
    // NUL-terminated, cut to fit. STEP_NO_MODULE: the module's file name;
    // the GNOME steps: the extension's folder as the shell names it.
    char detail[REPORT_TEXT_ROOM];
    // STEP_GNOME_EXTENSION_ERROR: the shell's message; STEP_X_REFUSED: the
    // X server's reason, as its set-up reply gave it (empty when none came).
    char error[REPORT_TEXT_ROOM];
    // libwayland's last message in the request: a compositor's
    // wl_display.error, as it came (control characters and all).
    char compositor_said[REPORT_TEXT_ROOM];
    char shell_version[REPORT_VERSION_ROOM];  // the GNOME steps: "48.4"
};

// Notes why a route did not take the session, unless a route tried
// earlier already said why: the routes are tried most specific first, so
// the first reason is the one about the session's own desktop. true when
// this one is noted.
inline bool report_step(DesktopReport* report, DesktopStep step)
{
    if (report->step != STEP_NONE)
        return false;
    report->step = step;
    return true;
}

// Copies text into one of the report's fields, cut to fit and terminated.
template <uint32_t ROOM>
void report_text(char (&field)[ROOM], const char* text)
{
    uint32_t length = 0;
    while (text && text[length] && length + 1 < ROOM)
        length++;
    for (uint32_t i = 0; i < length; i++)
        field[i] = text[i];
    field[length] = '\0';
}
