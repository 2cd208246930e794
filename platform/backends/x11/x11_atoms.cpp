// Interning only what kova asks for: a fraction of the atoms
// xcb_ewmh_init_atoms would intern, each a reply to read.
#include "platform/backends/x11/x11_atoms.h"

#include <cstdlib>
#include <cstring>

namespace {

// One atom to intern: the name sent to the server, and the member of the session's ewmh that
// receives the number. Members without a row are not written here, so code that reads another EWMH
// atom needs a row first.
struct EwmhAtomRow {
    const char* name;
    xcb_atom_t xcb_ewmh_connection_t::*field;
};

// name                              field of xcb_ewmh_connection_t
const EwmhAtomRow EWMH_ATOMS[] = {
    {"UTF8_STRING",                   &xcb_ewmh_connection_t::UTF8_STRING},
    {"_NET_SUPPORTING_WM_CHECK",      &xcb_ewmh_connection_t::_NET_SUPPORTING_WM_CHECK},
    {"_NET_CLIENT_LIST",              &xcb_ewmh_connection_t::_NET_CLIENT_LIST},
    {"_NET_ACTIVE_WINDOW",            &xcb_ewmh_connection_t::_NET_ACTIVE_WINDOW},
    {"_NET_CURRENT_DESKTOP",          &xcb_ewmh_connection_t::_NET_CURRENT_DESKTOP},
    {"_NET_WM_NAME",                  &xcb_ewmh_connection_t::_NET_WM_NAME},
    {"_NET_WM_DESKTOP",               &xcb_ewmh_connection_t::_NET_WM_DESKTOP},
    {"_NET_WM_PID",                   &xcb_ewmh_connection_t::_NET_WM_PID},
    {"_NET_WM_STATE",                 &xcb_ewmh_connection_t::_NET_WM_STATE},
    {"_NET_WM_STATE_SKIP_TASKBAR",    &xcb_ewmh_connection_t::_NET_WM_STATE_SKIP_TASKBAR},
    {"_NET_WM_STATE_HIDDEN",          &xcb_ewmh_connection_t::_NET_WM_STATE_HIDDEN},
    {"_NET_WM_WINDOW_TYPE",           &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE},
    {"_NET_WM_WINDOW_TYPE_NORMAL",    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_NORMAL},
    {"_NET_WM_WINDOW_TYPE_DIALOG",    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DIALOG},
    {"_NET_WM_WINDOW_TYPE_UTILITY",   &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_UTILITY},
    {"_NET_WM_WINDOW_TYPE_DESKTOP",   &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DESKTOP},
    {"_NET_WM_WINDOW_TYPE_DOCK",      &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DOCK},
    {"_NET_WM_WINDOW_TYPE_TOOLBAR",   &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_TOOLBAR},
    {"_NET_WM_WINDOW_TYPE_MENU",      &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_MENU},
    {"_NET_WM_WINDOW_TYPE_SPLASH",    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_SPLASH},
    {"_NET_WM_WINDOW_TYPE_NOTIFICATION", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_NOTIFICATION},
    {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DROPDOWN_MENU},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_POPUP_MENU},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP",   &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_TOOLTIP},
    {"_NET_WM_WINDOW_TYPE_COMBO",     &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_COMBO},
    {"_NET_WM_WINDOW_TYPE_DND",       &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DND},
};
constexpr size_t EWMH_ATOM_COUNT = sizeof EWMH_ATOMS / sizeof EWMH_ATOMS[0];

// The same pairing for atoms that xcb_ewmh_connection_t has no member for; these land in
// X11Session itself.
struct SessionAtomRow {
    const char* name;
    xcb_atom_t X11Session::*field;
};

const SessionAtomRow SESSION_ATOMS[] = {
    {"WM_STATE",      &X11Session::wm_state},
    {"COMPOUND_TEXT", &X11Session::compound_text},
};
constexpr size_t SESSION_ATOM_COUNT = sizeof SESSION_ATOMS / sizeof SESSION_ATOMS[0];

// Queues the request and returns without waiting. The 0 is only_if_exists: the server creates a
// name it does not know yet, so an atom that no program has used still gets a number. The length
// leaves out the terminating NUL, as the protocol wants.
xcb_intern_atom_cookie_t intern(X11Session* session, const char* name)
{
    return xcb_intern_atom(session->connection, 0, uint16_t(strlen(name)), name);
}

// Waits for the reply to one cookie. A failed request or a broken connection gives no reply and
// becomes XCB_ATOM_NONE; the null third argument lets xcb drop the error itself.
xcb_atom_t interned(X11Session* session, xcb_intern_atom_cookie_t cookie)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(session->connection, cookie, nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb hands the reply over as malloc'd memory that the caller frees; free takes the null of a
    // failed request too.
    free(reply);
    return atom;
}

}  // namespace

// Works in two passes over both tables, first every request and then every reply. It needs
// session->connection to be connected, and it fills the atoms that jump_flags compares with, so it
// has to run before that.
bool x11_atoms_intern(X11Session* session)
{
    // Cookie i belongs to row i of its table, which is what matches a reply to its field below.
    xcb_intern_atom_cookie_t ewmh_cookies[EWMH_ATOM_COUNT];
    xcb_intern_atom_cookie_t session_cookies[SESSION_ATOM_COUNT];
    // Sending all 28 requests before reading a reply costs about one round trip; calling interned
    // right after each intern would cost 28.
    for (size_t i = 0; i < EWMH_ATOM_COUNT; i++)
        ewmh_cookies[i] = intern(session, EWMH_ATOMS[i].name);
    for (size_t i = 0; i < SESSION_ATOM_COUNT; i++)
        session_cookies[i] = intern(session, SESSION_ATOMS[i].name);

    bool all = true;
    // The loop goes on after a failure: each cookie's reply still has to be collected, or xcb
    // would keep it queued, and each field still gets its value, XCB_ATOM_NONE where the request
    // failed.
    for (size_t i = 0; i < EWMH_ATOM_COUNT; i++) {
        xcb_atom_t atom = interned(session, ewmh_cookies[i]);
        session->ewmh.*EWMH_ATOMS[i].field = atom;
        all = all && atom != XCB_ATOM_NONE;
    }
    for (size_t i = 0; i < SESSION_ATOM_COUNT; i++) {
        xcb_atom_t atom = interned(session, session_cookies[i]);
        session->*SESSION_ATOMS[i].field = atom;
        all = all && atom != XCB_ATOM_NONE;
    }
    // One missing atom makes the whole result false, though the atoms that did arrive stay in the
    // session.
    return all;
}
