// Opening and closing the per-call X connection, and small property helpers.
#include "platform/x11/x11_session.h"

#include <cstdlib>
#include <cstring>

#include "platform/x11/x11_authority.h"

namespace {

const char COMPOUND_TEXT[] = "COMPOUND_TEXT";

// The display named by DISPLAY. For a local display kova brings its own
// authorization (see x11_authority.h); none found means none is sent, as
// xcb_connect would do. A remote display is left to xcb_connect.
xcb_connection_t* connect_display(int* screen)
{
    char* host = nullptr;
    int display = 0;
    if (!xcb_parse_display(nullptr, &host, &display, screen))
        return xcb_connect(nullptr, screen);  // fails as xcb_connect fails
    bool local = !host || host[0] == '\0' || strcmp(host, "unix") == 0;
    free(host);
    if (!local)
        return xcb_connect(nullptr, screen);

    // xcb opens this host's own socket for a local display: a unix socket,
    // or TCP to localhost, which libxcb names Local as well.
    X11Cookie cookie;
    AuthorityPeer peer;
    xcb_auth_info_t auth{0, nullptr, 0, nullptr};
    if (authority_peer_local(display, &peer) &&
        authority_read_cookie(&peer, &cookie)) {
        // xcb only reads the name, though its field is not const.
        auth = {int(sizeof MIT_MAGIC_COOKIE - 1),
                const_cast<char*>(MIT_MAGIC_COOKIE),
                int(cookie.length), reinterpret_cast<char*>(cookie.data)};
    }
    xcb_connection_t* connection =
        xcb_connect_to_display_with_auth_info(nullptr, &auth, screen);
    explicit_bzero(&cookie, sizeof cookie);
    return connection;
}

}  // namespace

bool x11_session_open(X11Session* session)
{
    memset(session, 0, sizeof *session);
    sigpipe_hold_begin(&session->sigpipe);
    session->connection = connect_display(&session->screen);
    if (xcb_connection_has_error(session->connection)) {
        xcb_disconnect(session->connection);
        sigpipe_hold_end(&session->sigpipe);
        return false;
    }
    xcb_intern_atom_cookie_t compound = xcb_intern_atom(
        session->connection, 0, sizeof COMPOUND_TEXT - 1, COMPOUND_TEXT);
    xcb_intern_atom_cookie_t* cookies =
        xcb_ewmh_init_atoms(session->connection, &session->ewmh);
    bool interned = cookies &&
        xcb_ewmh_init_atoms_replies(&session->ewmh, cookies, nullptr);
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(session->connection, compound, nullptr);
    if (reply)
        session->compound_text = reply->atom;
    free(reply);
    if (!interned || session->screen < 0 ||
        session->screen >= session->ewmh.nb_screens) {
        if (interned)
            xcb_ewmh_connection_wipe(&session->ewmh);
        xcb_disconnect(session->connection);
        sigpipe_hold_end(&session->sigpipe);
        return false;
    }
    session->root = session->ewmh.screens[session->screen]->root;
    return true;
}

void x11_session_close(X11Session* session)
{
    xcb_ewmh_connection_wipe(&session->ewmh);
    xcb_disconnect(session->connection);
    sigpipe_hold_end(&session->sigpipe);
}

bool x11_client_list(X11Session* session, xcb_ewmh_get_windows_reply_t* list)
{
    xcb_get_property_cookie_t cookie =
        xcb_ewmh_get_client_list(&session->ewmh, session->screen);
    return xcb_ewmh_get_client_list_reply(&session->ewmh, cookie, list,
                                          nullptr) == 1;
}

bool x11_client_list_holds(const xcb_ewmh_get_windows_reply_t* list,
                           xcb_window_t window)
{
    for (uint32_t i = 0; i < list->windows_len; i++)
        if (list->windows[i] == window)
            return true;
    return false;
}

xcb_get_property_reply_t* x11_property_reply(X11Session* session,
                                             xcb_get_property_cookie_t cookie)
{
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(session->connection, cookie, &error);
    free(error);
    return reply;
}
