// Opening and closing the request's X connection. Start reading at
// x11_session_open.
#include "platform/backends/x11/x11_session.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/backends/x11/x11_atoms.h"
#include "platform/backends/x11/x11_authority.h"
#include "platform/backends/x11/x11_connect.h"
#include "platform/backends/x11/x11_setup.h"
#include "platform/backends/x11/x11_texts.h"
#include "platform/backends/x11/x11_wait.h"

namespace {

// The X handshake on a socket of ours, with the MIT-MAGIC-COOKIE-1 that
// xcb itself would have chosen for that peer, read without libXau (whose
// file name buffer is shared by concurrent connects). None found means
// none is sent, as xcb does. A file not read in time gives nullptr, noted
// in the report: a stalled read has used up the request's time, or another
// request's read of the file is still stalled. The handshake is kova's
// own, and an accepted one is handed to xcb; a refusal's reason goes into
// the report. Owns fd. early: the read begun before the connect, or
// nullptr when the peer was known only from the socket.
xcb_connection_t* connect_with_cookie(X11Session* session, int fd, int display_number,
                                      AuthorityPending* early)
{
    AuthorityPeer peer;
    X11Cookie cookie;
    AuthorityRead read = early ? authority_read_end(early, session->deadline_ms, &cookie)
        : authority_peer_of_socket(fd, display_number, &peer)
        ? authority_read(&peer, session->deadline_ms, &cookie)
        : AUTHORITY_NONE;
    if (read == AUTHORITY_STALLED) {
        report_step(session->report, &X11_AUTHORITY_STALLED);
        close(fd);
        return nullptr;
    }
    X11SetupReply reply;
    char reason[REPORT_TEXT_ROOM];
    const X11Cookie* sent = read == AUTHORITY_FOUND ? &cookie : nullptr;
    X11SetupStatus status = x11_setup_handshake(fd, sent, session->deadline_ms, &reply,
                                                reason, sizeof reason);
    explicit_bzero(&cookie, sizeof cookie);
    if (status == SETUP_REFUSED && report_step(session->report, &X11_REFUSED))
        report_text(session->report->error, reason);
    // The watchdog starts once the reply is in: a thread just made runs
    // as this one waits for libxcb's read, where one asleep since the
    // handshake would have to be woken.
    int pair[2];
    if (status != SETUP_ACCEPTED || !x11_setup_pair(pair)) {
        free(reply.bytes);
        close(fd);
        return nullptr;
    }
    if (!x11_watchdog_start(&session->watchdog, fd, session->deadline_ms, pair[0])) {
        free(reply.bytes);
        close(pair[1]);
        close(fd);
        return nullptr;
    }
    xcb_connection_t* connection =
        x11_setup_hand_over(fd, pair[1], &reply, &session->watchdog);
    if (!connection)
        x11_watchdog_stop(&session->watchdog);
    return connection;
}

xcb_screen_t* screen_of(xcb_connection_t* connection, int screen_number)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; i++, xcb_screen_next(&it))
        if (i == screen_number)
            return it.data;
    return nullptr;
}

// Sent before the first reply is awaited, so that the timestamp's event
// travels with the first replies: a zero-length append to a window of our
// own makes the server stamp a PropertyNotify with its time.
void ask_timestamp(X11Session* session)
{
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    session->stamp_window = xcb_generate_id(session->connection);
    xcb_create_window(session->connection, 0, session->stamp_window,
                      session->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(session->connection, XCB_PROP_MODE_APPEND,
                        session->stamp_window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, 0, nullptr);
}

void fail_open(X11Session* session, bool watching)
{
    if (session->connection)
        xcb_disconnect(session->connection);
    if (watching)
        x11_watchdog_stop(&session->watchdog);
    sigpipe_hold_end(&session->sigpipe, true);
}

}  // namespace

bool x11_session_open(X11Session* session, int64_t deadline_ms, DesktopReport* report)
{
    memset(session, 0, sizeof *session);
    session->deadline_ms = deadline_ms;
    session->report = report;
    session->current_desktop = ALL_DESKTOPS;
    sigpipe_hold_begin(&session->sigpipe);

    X11Display display;
    bool named = x11_display_parse(&display);
    // A local server's peer is known before the connect: the authority
    // file is read on its thread meanwhile.
    AuthorityPeer peer;
    AuthorityPending early_read;
    AuthorityPending* early = nullptr;
    if (named && x11_display_local(display) && authority_peer_local(display.number, &peer)) {
        authority_read_begin(&peer, deadline_ms, &early_read);
        early = &early_read;
    }
    int fd = named ? x11_connect_socket(display, deadline_ms) : -1;
    if (fd < 0) {
        if (early) {  // not waited for: a read still going is left to end
            X11Cookie unused;
            authority_read_end(early, 0, &unused);
            explicit_bzero(&unused, sizeof unused);
        }
        sigpipe_hold_end(&session->sigpipe, false);
        report_step(report, &X11_UNREACHABLE);
        return false;
    }
    // The connection owns fd from here, also when it fails; the watchdog
    // runs with it.
    session->connection = connect_with_cookie(session, fd, display.number, early);
    if (!session->connection) {
        sigpipe_hold_end(&session->sigpipe, true);
        report_step(report, &X11_REFUSED);
        return false;
    }
    xcb_screen_t* screen = screen_of(session->connection, display.screen);
    if (!screen) {
        fail_open(session, true);
        report_step(report, &X11_REFUSED);
        return false;
    }
    session->root = screen->root;
    session->screens[0] = screen;
    session->ewmh.connection = session->connection;
    session->ewmh.screens = session->screens;
    session->ewmh.nb_screens = 1;
    ask_timestamp(session);
    if (!x11_atoms_intern(session)) {
        fail_open(session, true);
        return false;
    }
    report->route = &X11_ROUTE;
    return true;
}

void x11_session_close(X11Session* session)
{
    entry_list_release(&session->list);
    free(session->asked);
    free(session->windows);
    bool broken = xcb_connection_has_error(session->connection) != 0;
    // The server drops our window and event selections with the connection.
    xcb_disconnect(session->connection);
    x11_watchdog_stop(&session->watchdog);
    sigpipe_hold_end(&session->sigpipe, broken);
}

void x11_session_note_event(X11Session* session, const xcb_generic_event_t* event)
{
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY)
        return;
    auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (notify->window == session->stamp_window && session->stamp_time == 0)
        session->stamp_time = notify->time;
}

xcb_timestamp_t x11_session_timestamp(X11Session* session)
{
    while (session->stamp_time == XCB_CURRENT_TIME) {
        xcb_generic_event_t* event =
            x11_next_event_before(session->connection, session->deadline_ms);
        if (!event)
            break;
        x11_session_note_event(session, event);
        free(event);
    }
    return session->stamp_time;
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
