// One connection to the X server with the EWMH atoms interned, opened at the
// start of a desktop call and closed before it returns: nothing lives
// between calls.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "platform/posix/sigpipe_hold.h"

struct X11Session {
    xcb_connection_t* connection;
    xcb_ewmh_connection_t ewmh;
    int screen;
    xcb_window_t root;
    xcb_atom_t compound_text;
    SigpipeHold sigpipe;  // a server that went away must not end the caller
};

// The display named by DISPLAY. false, with nothing left open, when there is
// none or it cannot be reached.
bool x11_session_open(X11Session* session);
void x11_session_close(X11Session* session);

// The root window's _NET_CLIENT_LIST, oldest first; false when unreadable.
// On true the caller wipes the reply with xcb_ewmh_get_windows_reply_wipe.
bool x11_client_list(X11Session* session, xcb_ewmh_get_windows_reply_t* list);

bool x11_client_list_holds(const xcb_ewmh_get_windows_reply_t* list,
                           xcb_window_t window);

// A property reply, or nullptr when the request failed (the window is gone).
xcb_get_property_reply_t* x11_property_reply(X11Session* session,
                                             xcb_get_property_cookie_t cookie);
