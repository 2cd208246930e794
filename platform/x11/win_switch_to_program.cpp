// Switching on X11: ask the window manager, as a pager does, to activate the
// window, and report success only once the root window says it is active.
#include <cstdlib>

#include "platform/switch_list.h"
#include "platform/x11/x11_session.h"
#include "platform/x11/x11_wait.h"

namespace {

// How long the window manager gets to make the window active.
constexpr int64_t SWITCH_WAIT_MS = 1000;

// _NET_ACTIVE_WINDOW source indication of a pager: one acting for the user.
constexpr xcb_ewmh_client_source_type_t SOURCE_PAGER =
    XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;

constexpr uint32_t ALL_DESKTOPS = 0xFFFFFFFF;

// A window of our own that reports its property changes: the server time
// of such a change is a fresh timestamp. It goes with the connection.
xcb_window_t create_timestamp_window(X11Session* session)
{
    xcb_window_t window = xcb_generate_id(session->connection);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(session->connection, 0, window, session->root, -1, -1,
                      1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return window;
}

// Some window managers refuse, or only mark urgent, a request stamped 0 or
// with a time older than the user's last input, so the request carries the
// server's time now: that of a zero-length append to our own window.
// XCB_CURRENT_TIME when none came before the deadline.
xcb_timestamp_t fresh_timestamp(X11Session* session, xcb_window_t window,
                                int64_t deadline_ms)
{
    xcb_change_property(session->connection, XCB_PROP_MODE_APPEND, window,
                        XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    for (;;) {
        xcb_generic_event_t* event =
            x11_next_event_before(session->connection, deadline_ms);
        if (!event)
            return XCB_CURRENT_TIME;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (notify->window == window)
                time = notify->time;
        }
        free(event);
        if (time != XCB_CURRENT_TIME)
            return time;
    }
}

xcb_window_t active_window(X11Session* session)
{
    xcb_window_t active = XCB_WINDOW_NONE;
    xcb_get_property_cookie_t cookie =
        xcb_ewmh_get_active_window(&session->ewmh, session->screen);
    if (!xcb_ewmh_get_active_window_reply(&session->ewmh, cookie, &active,
                                          nullptr))
        return XCB_WINDOW_NONE;
    return active;
}

// Whether the window is active by the deadline. PropertyNotify on the root
// window must already be selected, so that no change is missed between a
// read and the wait after it.
bool await_active(X11Session* session, xcb_window_t window, int64_t deadline_ms)
{
    for (;;) {
        if (active_window(session) == window)
            return true;
        bool changed = false;
        while (!changed) {
            xcb_generic_event_t* event =
                x11_next_event_before(session->connection, deadline_ms);
            if (!event)
                return false;
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                auto* notify =
                    reinterpret_cast<xcb_property_notify_event_t*>(event);
                changed = notify->window == session->root &&
                    notify->atom == session->ewmh._NET_ACTIVE_WINDOW;
            }
            free(event);
        }
    }
}

// Brings the window's desktop to the front, then asks for the window.
void request_activation(X11Session* session, xcb_window_t window,
                        xcb_timestamp_t time)
{
    xcb_ewmh_connection_t* ewmh = &session->ewmh;
    xcb_get_property_cookie_t desktop_cookie =
        xcb_ewmh_get_wm_desktop(ewmh, window);
    xcb_get_property_cookie_t current_cookie =
        xcb_ewmh_get_current_desktop(ewmh, session->screen);
    uint32_t desktop = ALL_DESKTOPS;
    uint32_t current = ALL_DESKTOPS;
    if (!xcb_ewmh_get_wm_desktop_reply(ewmh, desktop_cookie, &desktop, nullptr))
        desktop = ALL_DESKTOPS;
    if (!xcb_ewmh_get_current_desktop_reply(ewmh, current_cookie, &current,
                                            nullptr))
        current = ALL_DESKTOPS;
    if (desktop != ALL_DESKTOPS && current != ALL_DESKTOPS &&
        desktop != current)
        xcb_ewmh_request_change_current_desktop(ewmh, session->screen, desktop,
                                                time);
    xcb_ewmh_request_change_active_window(ewmh, session->screen, window,
                                          SOURCE_PAGER, time,
                                          XCB_WINDOW_NONE);
}

}  // namespace

uint32_t WinSwitchToProgram(HSWITCH hswitch)
{
    X11Session session;
    if (!x11_session_open(&session))
        return 1;
    int64_t deadline_ms = x11_now_ms() + SWITCH_WAIT_MS;
    xcb_window_t window = hswitch;

    uint32_t result = 1;
    xcb_ewmh_get_windows_reply_t list;
    if (x11_client_list(&session, &list)) {
        if (window != XCB_WINDOW_NONE && x11_client_list_holds(&list, window)) {
            uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(session.connection, session.root,
                                         XCB_CW_EVENT_MASK, &mask);
            xcb_window_t own = create_timestamp_window(&session);
            xcb_timestamp_t time = fresh_timestamp(&session, own, deadline_ms);
            request_activation(&session, window, time);
            if (await_active(&session, window, deadline_ms))
                result = 0;
            xcb_destroy_window(session.connection, own);
        }
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    x11_session_close(&session);
    return result;
}
