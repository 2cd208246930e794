// Reading titles and states: three requests a window in one pipelined
// batch, and WM_NAME in a second batch only for windows without
// _NET_WM_NAME. Every batch is flushed as a whole once it is queued:
// waiting for a reply writes out only the requests up to that reply's
// own, so the tail of a large batch would wait for a round trip of its own.
// The windows are read in list order only as far as the caller wants
// entries: a search that copies the list in growing parts stops reading
// at its match.
#include "platform/backends/x11/x11_entries.h"

#include <cstdlib>
#include <cstring>

#include "platform/backends/x11/jump_flags.h"
#include "platform/backends/x11/x11_texts.h"
#include "platform/backends/x11/x11_window_set.h"
#include "platform/shared/text/title_decode.h"

// One window's requests.
struct X11WindowCookies {
    xcb_get_property_cookie_t net_wm_name;
    xcb_get_property_cookie_t state;
    xcb_get_property_cookie_t type;
    xcb_get_property_cookie_t wm_name;  // second batch; sequence 0 when not asked
};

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
constexpr uint32_t READ_AHEAD = 32;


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

void ask_window(X11Session* session, xcb_window_t window, X11WindowCookies* cookies)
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

void discard_window(X11Session* session, const X11WindowCookies& cookies)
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

// Sends the first batch for the windows of the set from session->
// windows_asked up to end.
void ask_up_to(X11Session* session, uint32_t end)
{
    for (uint32_t i = session->windows_asked; i < end; i++)
        ask_window(session, session->windows[i].window, &session->asked[i]);
    if (session->windows_asked < end)
        session->windows_asked = end;
}

// Drops what was asked of the set and the entries read from it: it is
// read again.
void forget_asked(X11Session* session)
{
    for (uint32_t i = session->windows_read; i < session->windows_asked; i++)
        discard_window(session, session->asked[i]);
    free(session->asked);
    session->asked = nullptr;
    session->windows_asked = 0;
    session->windows_read = 0;
    entry_list_release(&session->list);
}

// Room for the list and for the cookies of every window of the set;
// false without memory.
bool begin_reading(X11Session* session)
{
    session->asked = static_cast<X11WindowCookies*>(
        calloc(size_t(session->window_count) + 1, sizeof(X11WindowCookies)));
    return session->asked && entry_list_make(&session->list, session->window_count);
}

// Takes the replies for windows [first, end) of the set into entries at
// the end of session->list; false without memory. A window that fails any
// request went away after the listing: it is left out, as is a window
// that cannot be named on a bare desktop.
bool read_windows(X11Session* session, uint32_t first, uint32_t end)
{
    uint32_t batch = end - first;
    X11WindowCookies* cookies = session->asked + first;
    // Replies are kept only for the windows that wait for their WM_NAME.
    auto* waiting =
        static_cast<WindowReplies*>(calloc(size_t(batch) + 1, sizeof(WindowReplies)));
    auto* state = static_cast<uint8_t*>(calloc(size_t(batch) + 1, 1));
    auto* entries = static_cast<SWENTRY*>(calloc(size_t(batch) + 1, sizeof(SWENTRY)));
    if (!waiting || !state || !entries) {
        free(entries);
        free(state);
        free(waiting);
        return false;
    }
    enum : uint8_t { GONE, NAMED, WAITING };
    for (uint32_t i = 0; i < batch; i++) {
        const X11Window& window = session->windows[first + i];
        WindowReplies replies = {x11_property_reply(session, cookies[i].net_wm_name),
                                 x11_property_reply(session, cookies[i].state),
                                 x11_property_reply(session, cookies[i].type)};
        if (!replies.net_wm_name || !replies.state || !replies.type) {
            state[i] = GONE;
        } else if (has_net_wm_name(session, replies.net_wm_name)) {
            state[i] = NAMED;
            entries[i] = entry_of(session, window, &replies, nullptr);
        } else {
            state[i] = WAITING;
            waiting[i] = replies;
            cookies[i].wm_name = ask_property(session, window.window, XCB_ATOM_WM_NAME,
                                              XCB_GET_PROPERTY_TYPE_ANY, WM_NAME_WORDS);
            continue;
        }
        free(replies.type);
        free(replies.state);
        free(replies.net_wm_name);
    }
    xcb_flush(session->connection);

    EntryList* list = &session->list;
    for (uint32_t i = 0; i < batch; i++) {
        if (state[i] == WAITING) {
            xcb_get_property_reply_t* wm_name = x11_property_reply(session, cookies[i].wm_name);
            if (wm_name) {
                state[i] = NAMED;
                entries[i] = entry_of(session, session->windows[first + i], &waiting[i], wm_name);
            }
            free(wm_name);
            free(waiting[i].type);
            free(waiting[i].state);
            free(waiting[i].net_wm_name);
        }
        if (state[i] != NAMED)
            continue;
        if (session->list_kind == LIST_BARE && entries[i].swctl.szSwtitle[0] == '\0')
            continue;
        list->entries[list->count++] = entries[i];
    }
    free(entries);
    free(state);
    free(waiting);
    return true;
}

}  // namespace

bool x11_entries_read(X11Session* session, uint32_t wanted)
{
    EntryList* list = &session->list;
    if (list->read || (list->entries && list->count >= wanted))
        return true;
    if (!x11_window_set_read(session))
        return false;
    while (!list->read && list->count < wanted) {
        if (!session->asked && !begin_reading(session)) {
            forget_asked(session);
            return false;
        }
        uint32_t first = session->windows_read;
        uint32_t left = session->window_count - first;
        uint32_t end = first + (wanted - list->count < left ? wanted - list->count : left);
        // Windows after these too: at the first part up to READ_AHEAD times
        // as far, whose replies then come in while these are taken, and
        // which a search that stops here leaves unread (a list that short
        // is read in one round trip, as a whole read is); past it the rest
        // of the list at once, so that a search that goes on waits one
        // round trip more than a whole read, however long the list.
        uint64_t ahead = first == 0 ? READ_AHEAD * uint64_t(end) : session->window_count;
        ask_up_to(session, ahead < session->window_count ? uint32_t(ahead)
                                                         : session->window_count);
        xcb_flush(session->connection);
        // The first replies come with the window manager's own: a stale
        // one's set is read again (then one without it), and asked again.
        if (first == 0 && !x11_window_set_confirm(session)) {
            forget_asked(session);
            continue;
        }
        if (!read_windows(session, first, end)) {
            forget_asked(session);
            return false;
        }
        session->windows_read = end;
        list->read = end == session->window_count;
        // The set is confirmed by now: a stale window manager's was read again.
        session->report->route = ROUTE_OF_LIST[session->list_kind];
    }
    return true;
}
