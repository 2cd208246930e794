// The Window List on X11: the root window's _NET_CLIENT_LIST, in its order,
// with each window's title and whether a task switcher would offer it.
#include <cstdlib>
#include <cstring>

#include "platform/switch_list.h"
#include "platform/x11/jump_flags.h"
#include "platform/x11/title_decode.h"
#include "platform/x11/x11_session.h"

namespace {

// Enough of a name for MAXNAMEL bytes of UTF-8 and one byte past them, which
// tells whether the cut falls inside a character.
constexpr uint32_t NAME_WORDS = 16;
// In 32-bit units, as xcb_get_property counts lengths, so one atom each: a state or type past the
// 32nd is not seen.
constexpr uint32_t ATOM_LIST_WORDS = 32;

// The requests in flight for one window. Each cookie is redeemed once, by collect_window, into the
// WindowReplies field of the same name.
struct WindowCookies {
    xcb_get_property_cookie_t net_wm_name;
    xcb_get_property_cookie_t wm_name;
    xcb_get_property_cookie_t state;
    xcb_get_property_cookie_t type;
};

// Replies owned by the holder until free_window. A null field is a request that failed; a property
// the window lacks still gives a reply, with type None and no value.
struct WindowReplies {
    xcb_get_property_reply_t* net_wm_name;
    xcb_get_property_reply_t* wm_name;
    xcb_get_property_reply_t* state;
    xcb_get_property_reply_t* type;
};

// Only sends. The first 0 leaves the property in place on the server, the second reads from its
// start.
xcb_get_property_cookie_t request_property(X11Session* session,
                                           xcb_window_t window,
                                           xcb_atom_t property,
                                           xcb_atom_t type, uint32_t words)
{
    return xcb_get_property(session->connection, 0, window, property, type, 0,
                            words);
}

// WM_NAME is asked for with any type because it may be STRING or COMPOUND_TEXT, which
// name_property tells apart. The others name their type, and a property of another type then comes
// back without its value.
WindowCookies request_window(X11Session* session, xcb_window_t window)
{
    xcb_ewmh_connection_t& ewmh = session->ewmh;
    return {
        request_property(session, window, ewmh._NET_WM_NAME, ewmh.UTF8_STRING,
                         NAME_WORDS),
        request_property(session, window, XCB_ATOM_WM_NAME,
                         XCB_GET_PROPERTY_TYPE_ANY, NAME_WORDS),
        request_property(session, window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM,
                         ATOM_LIST_WORDS),
        request_property(session, window, ewmh._NET_WM_WINDOW_TYPE,
                         XCB_ATOM_ATOM, ATOM_LIST_WORDS),
    };
}

// All four replies, or false when any request failed: the window went away
// after the listing, and is left out.
bool collect_window(X11Session* session, const WindowCookies& cookies,
                    WindowReplies* replies)
{
    // All four are fetched before any is tested. Stopping at the first null would leave the later
    // replies unclaimed on the connection.
    replies->net_wm_name = x11_property_reply(session, cookies.net_wm_name);
    replies->wm_name = x11_property_reply(session, cookies.wm_name);
    replies->state = x11_property_reply(session, cookies.state);
    replies->type = x11_property_reply(session, cookies.type);
    return replies->net_wm_name && replies->wm_name && replies->state &&
        replies->type;
}

// Also right for a partly collected window, since free accepts null.
void free_window(WindowReplies* replies)
{
    free(replies->type);
    free(replies->state);
    free(replies->wm_name);
    free(replies->net_wm_name);
}

// The result points into the reply, so it must be decoded before free_window runs. An absent
// property has format 0 and leaves at the first test.
NameProperty name_property(const X11Session* session,
                           const xcb_get_property_reply_t* reply)
{
    NameProperty name{NAME_ABSENT, nullptr, 0};
    if (reply->format != 8)
        return name;
    if (reply->type == session->ewmh.UTF8_STRING)
        name.encoding = NAME_UTF8;
    else if (reply->type == XCB_ATOM_STRING ||
             (session->compound_text != XCB_NONE &&
              reply->type == session->compound_text))
        name.encoding = NAME_LATIN1;
    else
        return name;
    name.bytes = static_cast<const uint8_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
    name.length = uint32_t(xcb_get_property_value_length(reply));
    return name;
}

// The value length is in bytes: 12 bytes are 3 atoms. An absent or wrongly typed property counts
// as 0, which keeps callers from reading its value.
uint32_t atom_count(const xcb_get_property_reply_t* reply)
{
    if (reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return 0;
    return uint32_t(xcb_get_property_value_length(reply)) / 4;
}

// Valid for atom_count(reply) elements only, and only while the reply lives.
const xcb_atom_t* atoms_of(const xcb_get_property_reply_t* reply)
{
    return static_cast<const xcb_atom_t*>(
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
}

bool holds_atom(const xcb_get_property_reply_t* reply, xcb_atom_t atom)
{
    uint32_t count = atom_count(reply);
    for (uint32_t i = 0; i < count; i++)
        if (atoms_of(reply)[i] == atom)
            return true;
    return false;
}

// The window id serves as both handles, the same value WinQuerySwitchHandle returns for a window.
// Nothing in the entry points into the replies, so they can be freed afterwards.
SWENTRY entry_of(const X11Session* session, xcb_window_t window,
                 const WindowReplies& replies)
{
    SWENTRY entry{};
    entry.hswitch = window;
    entry.swctl.hwnd = window;
    entry.swctl.fbJump =
        jump_flags(&session->ewmh, atoms_of(replies.state),
                   atom_count(replies.state), atoms_of(replies.type),
                   atom_count(replies.type));
    entry.swctl.uchVisibility =
        holds_atom(replies.state, session->ewmh._NET_WM_STATE_HIDDEN)
        ? SWL_INVISIBLE
        : SWL_VISIBLE;
    title_decode(name_property(session, replies.net_wm_name),
                 name_property(session, replies.wm_name),
                 entry.swctl.szSwtitle);
    return entry;
}

// Copies up to room entries; every request goes out before the first reply
// is read, so the round trips do not grow with the number of windows.
uint32_t copy_entries(X11Session* session,
                      const xcb_ewmh_get_windows_reply_t* list,
                      unsigned char* entries, uint32_t room)
{
    // The limit applies to windows asked about, not entries filled. With room for 5 of 8 windows
    // and one of those 5 gone, 4 entries come back; the sixth window is not tried in its place.
    uint32_t asked = list->windows_len < room ? list->windows_len : room;
    if (asked == 0)
        return 0;
    auto* cookies =
        static_cast<WindowCookies*>(calloc(asked, sizeof(WindowCookies)));
    if (!cookies)
        return 0;
    for (uint32_t i = 0; i < asked; i++)
        cookies[i] = request_window(session, list->windows[i]);

    uint32_t filled = 0;
    for (uint32_t i = 0; i < asked; i++) {
        WindowReplies replies{};
        if (collect_window(session, cookies[i], &replies)) {
            SWENTRY entry = entry_of(session, list->windows[i], replies);
            // Placed by filled, so a window that vanished leaves no hole. The bytes are copied
            // because the target is a plain byte buffer.
            memcpy(entries + size_t(filled) * SWENTRY_SIZE, &entry,
                   sizeof entry);
            filled++;
        }
        // Runs for failed windows too, as some of their replies may have arrived.
        free_window(&replies);
    }
    free(cookies);
    return filled;
}

}  // namespace

// With no block or a length of 0 this only counts, otherwise it fills the block. The count is the
// raw length of the client list, so a later fill may return fewer when windows close in between.
uint32_t WinQuerySwitchList(HAB, SWBLOCK* pswblk, uint32_t usDataLength)
{
    bool sizing = !pswblk || usDataLength == 0;
    // Too short even for the header, so it returns before cswentry could be written.
    if (!sizing && usDataLength < SWBLOCK_HEADER_SIZE)
        return 0;

    X11Session session;
    // The block's count is zeroed on failure too, so a caller that reads only the block does not
    // take an old count for entries.
    if (!x11_session_open(&session)) {
        if (!sizing)
            pswblk->cswentry = 0;
        return 0;
    }
    uint32_t count = 0;
    xcb_ewmh_get_windows_reply_t list;
    if (x11_client_list(&session, &list)) {
        if (sizing) {
            count = list.windows_len;
        } else {
            // The division drops a partial entry: space for two and a half entries after the
            // header gives 2, and a bare header gives 0. The check at the top keeps the
            // subtraction from wrapping.
            uint32_t room = (usDataLength - SWBLOCK_HEADER_SIZE) / SWENTRY_SIZE;
            count = copy_entries(
                &session, &list,
                reinterpret_cast<unsigned char*>(pswblk) + SWBLOCK_HEADER_SIZE,
                room);
        }
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    // Still 0 here when the client list could not be read, which a caller cannot tell from an
    // empty desktop.
    if (!sizing)
        pswblk->cswentry = count;
    x11_session_close(&session);
    return count;
}
