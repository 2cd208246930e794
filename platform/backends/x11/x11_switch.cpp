// The switch on X11: as a pager asks an EWMH window manager, or as a
// window manager itself does it where there is none (map, raise, focus).
#include "platform/backends/x11/x11_switch.h"

#include <cstdlib>

#include "platform/backends/x11/x11_wait.h"
#include "platform/backends/x11/x11_window_set.h"
#include "platform/shared/posix/monotonic_clock.h"

namespace {

// How long the window manager gets to make the window active.
constexpr int64_t SWITCH_WAIT_MS = 1000;

// A transient of a transient of the window, and so on: dialogs on dialogs.
constexpr int MAX_TRANSIENT_DEPTH = 8;

// _NET_ACTIVE_WINDOW source indication of a pager: one acting for the user.
constexpr xcb_ewmh_client_source_type_t SOURCE_PAGER =
    XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER;

xcb_get_property_cookie_t ask_owner(X11Session* session, xcb_window_t window)
{
    return xcb_get_property(session->connection, 0, window,
                            XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
}

// The window that WM_TRANSIENT_FOR names, or XCB_WINDOW_NONE.
xcb_window_t owner_of(X11Session* session, xcb_get_property_cookie_t cookie)
{
    xcb_get_property_reply_t* reply = x11_property_reply(session, cookie);
    xcb_window_t owner = XCB_WINDOW_NONE;
    if (!reply || !xcb_ewmh_get_window_from_reply(&owner, reply))
        owner = XCB_WINDOW_NONE;
    free(reply);
    return owner;
}

// Whether active is window, or a window whose WM_TRANSIENT_FOR chain leads
// to it: a window manager may give the focus to a modal dialog of the
// window asked for. *passed is a window known to lead elsewhere (the one
// active before the switch, as a rule), which costs no round trip again.
bool active_is_or_serves(X11Session* session, xcb_window_t active,
                         xcb_window_t window, xcb_window_t* passed)
{
    if (active == window)
        return true;
    if (active == *passed)
        return false;
    xcb_window_t start = active;
    for (int depth = 0; depth < MAX_TRANSIENT_DEPTH; depth++) {
        if (active == XCB_WINDOW_NONE || active == session->root)
            break;
        active = owner_of(session, ask_owner(session, active));
        if (active == window)
            return true;
    }
    *passed = start;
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
    // Root property changes are heard from here on, before the request for
    // the window goes out, so that no change of the active window is
    // missed. Only now: a new event selection on the root window makes the
    // server walk the whole window tree, several milliseconds with a
    // thousand windows.
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(session->connection, session->root,
                                 XCB_CW_EVENT_MASK, &mask);
    xcb_timestamp_t time = x11_session_timestamp(session);
    // With the desktop's read goes the question whether the window active
    // now is a dialog of anything: mostly it is not, and then its changing
    // back and forth costs no further round trip.
    xcb_get_property_cookie_t desktop_cookie = xcb_ewmh_get_wm_desktop(ewmh, window);
    xcb_window_t before = session->active_window;
    xcb_get_property_cookie_t before_owner{0};
    if (before != XCB_WINDOW_NONE)
        before_owner = ask_owner(session, before);
    uint32_t desktop = ALL_DESKTOPS;
    if (!xcb_ewmh_get_wm_desktop_reply(ewmh, desktop_cookie, &desktop, nullptr))
        desktop = ALL_DESKTOPS;
    xcb_window_t passed = XCB_WINDOW_NONE;
    if (before != XCB_WINDOW_NONE && owner_of(session, before_owner) == XCB_WINDOW_NONE)
        passed = before;
    if (desktop != ALL_DESKTOPS && session->current_desktop != ALL_DESKTOPS &&
        desktop != session->current_desktop)
        xcb_ewmh_request_change_current_desktop(ewmh, 0, desktop, time);
    xcb_ewmh_request_change_active_window(ewmh, 0, window, SOURCE_PAGER, time,
                                          XCB_WINDOW_NONE);
    // Read at once as well: a window that is already active may never
    // change the property.
    for (;;) {
        xcb_window_t active =
            active_window_of(session, xcb_ewmh_get_active_window(ewmh, 0));
        if (active_is_or_serves(session, active, window, &passed))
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
