// One X connection for one request: opened by the request's first desktop
// call, shared by the calls after it, closed with the request. The
// session also holds what the request read once (the window set, the
// Window List entries), so no call reads it again.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "platform/backends/x11/x11_watchdog.h"
#include "platform/interface/desktop_report.h"
#include "platform/interface/switch_list.h"
#include "platform/shared/entries/entry_list.h"
#include "platform/shared/posix/sigpipe_hold.h"

// How the window set was found.
enum X11ListKind {
    LIST_UNREAD,
    LIST_EWMH,     // _NET_CLIENT_LIST of a live EWMH window manager
    LIST_ICCCM,    // windows with WM_STATE: a window manager without EWMH
    LIST_BARE,     // no window manager: the root's viewable children
};

struct X11Window {
    xcb_window_t window;     // the client window: the Window List handle
    xcb_window_t top_level;  // the root's child that holds it (its frame)
    bool viewable;           // ICCCM and bare lists only
    bool iconic;             // ICCCM: WM_STATE says IconicState
};

struct X11Session {
    xcb_connection_t* connection;
    xcb_window_t root;
    // xcb-ewmh's helpers over this connection: its screen is ours, as
    // screen number 0, and only the atoms kova uses are interned.
    xcb_screen_t* screens[1];
    xcb_ewmh_connection_t ewmh;
    xcb_atom_t wm_state;
    xcb_atom_t compound_text;

    int64_t deadline_ms;
    X11Watchdog watchdog;
    SigpipeHold sigpipe;  // a server that went away must not end the caller

    // A window of our own whose property change gives a server timestamp;
    // asked for as the connection opens, its event is taken when needed.
    xcb_window_t stamp_window;
    xcb_timestamp_t stamp_time;

    X11ListKind list_kind;
    X11Window* windows;  // the window set, in Window List order
    uint32_t window_count;
    xcb_window_t active_window;  // as the window set was read
    uint32_t current_desktop;    // ALL_DESKTOPS when unknown
    xcb_window_t wm_check;       // _NET_SUPPORTING_WM_CHECK, until confirmed
    xcb_get_property_cookie_t wm_check_cookie;

    EntryList list;  // the Window List, decoded once, as far as asked
    struct X11WindowCookies* asked;  // each window's requests, as far as asked
    uint32_t windows_asked;          // of the set
    uint32_t windows_read;           // of the set, into list
    DesktopReport* report;  // the request's; the route is noted as the set is read
};

constexpr uint32_t ALL_DESKTOPS = 0xFFFFFFFF;

// Opens the display named by DISPLAY with every wait bounded by
// deadline_ms. false, with nothing left open, when it cannot be reached;
// report then says whether no server took the connection or the server
// refused it.
bool x11_session_open(X11Session* session, int64_t deadline_ms, DesktopReport* report);
void x11_session_close(X11Session* session);

// Records what an event says that the session waits for (its timestamp).
void x11_session_note_event(X11Session* session,
                            const xcb_generic_event_t* event);

// A server time now, for requests that the window manager or server
// weighs against the user's last input. XCB_CURRENT_TIME when none came
// by the deadline.
xcb_timestamp_t x11_session_timestamp(X11Session* session);

// A property reply, or nullptr when the request failed (the window is
// gone, or the connection broke).
xcb_get_property_reply_t* x11_property_reply(X11Session* session,
                                             xcb_get_property_cookie_t cookie);
