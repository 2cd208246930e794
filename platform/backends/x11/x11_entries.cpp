// Reading titles and states: three requests a window in one pipelined
// batch, and WM_NAME in a second batch only for windows without
// _NET_WM_NAME. Every batch is flushed as a whole once it is queued:
// waiting for a reply writes out only the requests up to that reply's
// own, so the tail of a large batch would wait for a round trip of its own.
#include "platform/backends/x11/x11_entries.h"

#include <cstdlib>
#include <cstring>

#include "platform/backends/x11/jump_flags.h"
#include "platform/backends/x11/x11_texts.h"
#include "platform/backends/x11/x11_window_set.h"
#include "platform/shared/text/title_decode.h"

namespace {

// The route of each kind of window set, indexed by X11ListKind.
const RouteText* const ROUTE_OF_LIST[] = {
    &X11_ROUTE,        // LIST_UNREAD
    &X11_EWMH_ROUTE,   // LIST_EWMH
    &X11_ICCCM_ROUTE,  // LIST_ICCCM
    &X11_BARE_ROUTE,   // LIST_BARE
};
static_assert(sizeof ROUTE_OF_LIST / sizeof ROUTE_OF_LIST[0] == LIST_BARE + 1);

// Enough of a name for MAXNAMEL bytes of UTF-8 and a character past them,
// which tells where the cut falls. WM_NAME may be compound text, whose
// escape sequences take bytes that the title does not show: a client
// switches sets as often as each character, so it is read four times as far.
constexpr uint32_t NAME_WORDS = 16;
constexpr uint32_t WM_NAME_WORDS = 4 * NAME_WORDS;
constexpr uint32_t ATOM_LIST_WORDS = 32;

struct WindowCookies {
    xcb_get_property_cookie_t net_wm_name;
    xcb_get_property_cookie_t state;
    xcb_get_property_cookie_t type;
    xcb_get_property_cookie_t wm_name;  // second batch; sequence 0 when not asked
};

struct WindowReplies {
    xcb_get_property_reply_t* net_wm_name;
    xcb_get_property_reply_t* state;
    xcb_get_property_reply_t* type;
};

xcb_get_property_cookie_t ask_property(X11Session* session, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type,
                                       uint32_t words)
{
    return xcb_get_property(session->connection, 0, window, property, type, 0,
                            words);
}

void ask_window(X11Session* session, xcb_window_t window, WindowCookies* cookies)
{
    xcb_ewmh_connection_t& ewmh = session->ewmh;
    cookies->net_wm_name = ask_property(session, window, ewmh._NET_WM_NAME,
                                        ewmh.UTF8_STRING, NAME_WORDS);
    cookies->state = ask_property(session, window, ewmh._NET_WM_STATE,
                                  XCB_ATOM_ATOM, ATOM_LIST_WORDS);
    cookies->type = ask_property(session, window, ewmh._NET_WM_WINDOW_TYPE,
                                 XCB_ATOM_ATOM, ATOM_LIST_WORDS);
    cookies->wm_name = {0};
}

void discard_window(X11Session* session, const WindowCookies& cookies)
{
    xcb_discard_reply(session->connection, cookies.net_wm_name.sequence);
    xcb_discard_reply(session->connection, cookies.state.sequence);
    xcb_discard_reply(session->connection, cookies.type.sequence);
}

NameProperty name_of(const X11Session* session,
                     const xcb_get_property_reply_t* reply)
{
    if (!reply)
        return {NAME_ABSENT, nullptr, 0};
    auto* bare = const_cast<xcb_get_property_reply_t*>(reply);
    return name_property_of(
        reply->type, reply->format,
        static_cast<const uint8_t*>(xcb_get_property_value(bare)),
        uint32_t(xcb_get_property_value_length(bare)),
        session->ewmh.UTF8_STRING, session->compound_text);
}

// The atoms of an ATOM[] property; empty for any other reply.
xcb_ewmh_get_atoms_reply_t atoms_of(xcb_get_property_reply_t* reply)
{
    xcb_ewmh_get_atoms_reply_t atoms{0, nullptr, nullptr};
    if (!reply || !xcb_ewmh_get_atoms_from_reply(&atoms, reply))
        return {0, nullptr, nullptr};
    return atoms;
}

bool holds_atom(const xcb_ewmh_get_atoms_reply_t& atoms, xcb_atom_t atom)
{
    for (uint32_t i = 0; i < atoms.atoms_len; i++)
        if (atoms.atoms[i] == atom)
            return true;
    return false;
}

SWENTRY entry_of(const X11Session* session, const X11Window& window,
                 WindowReplies* replies, const xcb_get_property_reply_t* wm_name)
{
    SWENTRY entry{};
    entry.hswitch = window.window;
    entry.swctl.hwnd = window.window;
    xcb_ewmh_get_atoms_reply_t states = atoms_of(replies->state);
    xcb_ewmh_get_atoms_reply_t types = atoms_of(replies->type);
    entry.swctl.fbJump = jump_flags(&session->ewmh, states.atoms,
                                    states.atoms_len, types.atoms,
                                    types.atoms_len);
    bool hidden = window.iconic ||
        holds_atom(states, session->ewmh._NET_WM_STATE_HIDDEN);
    entry.swctl.uchVisibility = hidden ? SWL_INVISIBLE : SWL_VISIBLE;
    title_decode(name_of(session, replies->net_wm_name),
                 name_of(session, wm_name), entry.swctl.szSwtitle);
    return entry;
}

bool has_net_wm_name(const X11Session* session, const xcb_get_property_reply_t* reply)
{
    NameProperty name = name_of(session, reply);
    return name.encoding == NAME_UTF8 && name.length > 0 && name.bytes[0] != 0;
}

// Sends the first batch for every window of the set; nullptr without memory.
WindowCookies* ask_all(X11Session* session)
{
    auto* cookies = static_cast<WindowCookies*>(
        calloc(size_t(session->window_count) + 1, sizeof(WindowCookies)));
    for (uint32_t i = 0; cookies && i < session->window_count; i++)
        ask_window(session, session->windows[i].window, &cookies[i]);
    xcb_flush(session->connection);
    return cookies;
}

}  // namespace

bool x11_entries_read(X11Session* session)
{
    if (session->list.read)
        return true;
    if (!x11_window_set_read(session))
        return false;
    WindowCookies* cookies = ask_all(session);
    while (cookies && !x11_window_set_confirm(session)) {
        for (uint32_t i = 0; i < session->window_count; i++)
            discard_window(session, cookies[i]);
        free(cookies);
        cookies = ask_all(session);
    }
    uint32_t count = session->window_count;
    // Replies are kept only for the windows that wait for their WM_NAME.
    auto* waiting =
        static_cast<WindowReplies*>(calloc(size_t(count) + 1, sizeof(WindowReplies)));
    auto* state = static_cast<uint8_t*>(calloc(size_t(count) + 1, 1));
    bool made = entry_list_make(&session->list, count);
    if (!cookies || !waiting || !state || !made) {
        free(state);
        free(waiting);
        free(cookies);
        return false;
    }

    // A window that fails any request went away after the listing: it is
    // left out, as is a window that cannot be named on a bare desktop.
    enum : uint8_t { GONE, NAMED, WAITING };
    for (uint32_t i = 0; i < count; i++) {
        WindowReplies replies = {x11_property_reply(session, cookies[i].net_wm_name),
                                 x11_property_reply(session, cookies[i].state),
                                 x11_property_reply(session, cookies[i].type)};
        if (!replies.net_wm_name || !replies.state || !replies.type) {
            state[i] = GONE;
        } else if (has_net_wm_name(session, replies.net_wm_name)) {
            state[i] = NAMED;
            session->list.entries[i] =
                entry_of(session, session->windows[i], &replies, nullptr);
        } else {
            state[i] = WAITING;
            waiting[i] = replies;
            cookies[i].wm_name =
                ask_property(session, session->windows[i].window, XCB_ATOM_WM_NAME,
                             XCB_GET_PROPERTY_TYPE_ANY, WM_NAME_WORDS);
            continue;
        }
        free(replies.type);
        free(replies.state);
        free(replies.net_wm_name);
    }
    xcb_flush(session->connection);

    uint32_t filled = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (state[i] == WAITING) {
            xcb_get_property_reply_t* wm_name =
                x11_property_reply(session, cookies[i].wm_name);
            if (wm_name) {
                state[i] = NAMED;
                session->list.entries[i] =
                    entry_of(session, session->windows[i], &waiting[i], wm_name);
            }
            free(wm_name);
            free(waiting[i].type);
            free(waiting[i].state);
            free(waiting[i].net_wm_name);
        }
        if (state[i] != NAMED)
            continue;
        if (session->list_kind == LIST_BARE && session->list.entries[i].swctl.szSwtitle[0] == '\0')
            continue;
        session->list.entries[filled++] = session->list.entries[i];
    }
    free(state);
    free(waiting);
    free(cookies);
    session->list.count = filled;
    session->list.read = true;
    // The set is confirmed by now: a stale window manager's was read again.
    session->report->route = ROUTE_OF_LIST[session->list_kind];
    return true;
}
