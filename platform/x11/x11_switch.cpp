// The switch on X11: as a pager asks an EWMH window manager, or as a
// window manager itself does it where there is none (map, raise, focus).
#include "platform/x11/x11_switch.h"

#include <cstdlib>

#include "platform/posix/monotonic_clock.h"
#include "platform/x11/x11_wait.h"
#include "platform/x11/x11_window_set.h"

namespace {

// How long the window manager gets to make the window active.
constexpr int64_t SWITCH_WAIT_MS = 1000;

// A transient of a transient of the window, and so on: dialogs on dialogs.
constexpr int MAX_TRANSIENT_DEPTH = 8;

// _NET_ACTIVE_WINDOW source indication of a pager: one acting for the user.
constexpr xcb_ewmh_client_source_type_t SOURCE_PAGER =
    XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;

// Whether active is window, or a window whose WM_TRANSIENT_FOR chain leads
// to it: a window manager may give the focus to a modal dialog of the
// window asked for.
bool active_is_or_serves(X11Session* session, xcb_window_t active,
                         xcb_window_t window)
{
    for (int depth = 0; depth <= MAX_TRANSIENT_DEPTH; depth++) {
        if (active == window)
            return true;
        if (active == XCB_WINDOW_NONE || active == session->root)
            return false;
        xcb_get_property_reply_t* reply = x11_property_reply(
            session,
            xcb_get_property(session->connection, 0, active,
                             XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1));
        xcb_window_t owner = XCB_WINDOW_NONE;
        if (!reply || !xcb_ewmh_get_window_from_reply(&owner, reply))
            owner = XCB_WINDOW_NONE;
        free(reply);
        active = owner;
    }
    return false;
}

xcb_window_t active_window_of(X11Session* session, xcb_get_property_cookie_t cookie)
{
    xcb_window_t active = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_active_window_reply(&session->ewmh, cookie, &active, nullptr))
        return XCB_WINDOW_NONE;
    return active;
}

// Waits until an event says that the root's _NET_ACTIVE_WINDOW changed;
// false at the deadline.
bool await_active_change(X11Session* session, int64_t deadline_ms)
{
    for (;;) {
        xcb_generic_event_t* event =
            x11_next_event_before(session->connection, deadline_ms);
        if (!event)
            return false;
        x11_session_note_event(session, event);
        bool changed = false;
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            changed = notify->window == session->root &&
                notify->atom == session->ewmh._NET_ACTIVE_WINDOW;
        }
        free(event);
        if (changed)
            return true;
    }
}

// Brings the window's desktop to the front, then asks for the window; the
// answer is read from _NET_ACTIVE_WINDOW, whose changes the session hears.
bool switch_ewmh(X11Session* session, xcb_window_t window, int64_t deadline_ms)
{
    xcb_ewmh_connection_t* ewmh = &session->ewmh;
    xcb_timestamp_t time = x11_session_timestamp(session);
    if (session->current_desktop != ALL_DESKTOPS) {
        uint32_t desktop = ALL_DESKTOPS;
        if (!xcb_ewmh_get_wm_desktop_reply(ewmh, xcb_ewmh_get_wm_desktop(ewmh, window),
                                           &desktop, nullptr))
            desktop = ALL_DESKTOPS;
        if (desktop != ALL_DESKTOPS && desktop != session->current_desktop)
            xcb_ewmh_request_change_current_desktop(ewmh, 0, desktop, time);
    }
    xcb_ewmh_request_change_active_window(ewmh, 0, window, SOURCE_PAGER, time,
                                          XCB_WINDOW_NONE);
    // Read at once as well: a window that is already active may never
    // change the property.
    for (;;) {
        xcb_window_t active =
            active_window_of(session, xcb_ewmh_get_active_window(ewmh, 0));
        if (active_is_or_serves(session, active, window))
            return true;
        if (!await_active_change(session, deadline_ms))
            return false;
    }
}

bool is_viewable(X11Session* session, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        session->connection, xcb_get_window_attributes(session->connection, window),
        nullptr);
    bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    return viewable;
}

// Waits for the window to become viewable: its own map, or its frame's
// under a window manager that maps it on request.
bool await_viewable(X11Session* session, xcb_window_t window, int64_t deadline_ms)
{
    for (;;) {
        if (is_viewable(session, window))
            return true;
        xcb_generic_event_t* event =
            x11_next_event_before(session->connection, deadline_ms);
        if (!event)
            return false;
        x11_session_note_event(session, event);
        free(event);
    }
}

// Without an EWMH window manager kova does what one would: map a window
// that is not viewable (an ICCCM window manager takes the map as a request
// to de-iconify), raise it, and give it the input focus.
bool switch_icccm(X11Session* session, const X11Window& target, int64_t deadline_ms)
{
    xcb_connection_t* connection = session->connection;
    xcb_timestamp_t time = x11_session_timestamp(session);
    if (!target.viewable || target.iconic) {
        uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, target.window, XCB_CW_EVENT_MASK,
                                     &mask);
        if (target.top_level != target.window)
            xcb_change_window_attributes(connection, target.top_level,
                                         XCB_CW_EVENT_MASK, &mask);
        xcb_map_window(connection, target.window);
        if (!await_viewable(session, target.window, deadline_ms))
            return false;
    }
    uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection, target.top_level, XCB_CONFIG_WINDOW_STACK_MODE,
                         &above);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, target.window, time);
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(
        connection, xcb_get_input_focus(connection), nullptr);
    bool focused = focus && focus->focus == target.window;
    free(focus);
    return focused;
}

}  // namespace

uint32_t x11_switch_to(X11Session* session, xcb_window_t window)
{
    if (!x11_window_set_read(session))
        return 1;
    x11_window_set_confirm(session);
    int64_t index = x11_window_set_find(session, window);
    if (index < 0)
        return 1;
    int64_t deadline_ms = monotonic_ms() + SWITCH_WAIT_MS;
    if (deadline_ms > session->deadline_ms)
        deadline_ms = session->deadline_ms;
    bool done = session->list_kind == LIST_EWMH
        ? switch_ewmh(session, window, deadline_ms)
        : switch_icccm(session, session->windows[index], deadline_ms);
    return done ? 0 : 1;
}
