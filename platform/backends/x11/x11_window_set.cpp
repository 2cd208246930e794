// Reading the window set: the root window's EWMH properties in one batch,
// and the ICCCM tree walk when there is no EWMH window manager.
#include "platform/backends/x11/x11_window_set.h"

#include <cstdlib>
#include <cstring>

#include "platform/backends/x11/x11_key_place.h"

namespace {

// ICCCM WM_STATE values.
constexpr uint32_t NORMAL_STATE = 1;
constexpr uint32_t ICONIC_STATE = 3;

// Windows past ENTRY_LIST_MAX are left out, and the set still read.
bool append_window(X11Session* session, uint32_t* room, X11Window window)
{
    if (session->window_count >= ENTRY_LIST_MAX)
        return true;
    if (session->window_count == *room) {
        uint32_t grown = *room ? *room * 2 : 64;
        auto* windows = static_cast<X11Window*>(
            realloc(session->windows, size_t(grown) * sizeof(X11Window)));
        if (!windows)
            return false;
        session->windows = windows;
        *room = grown;
    }
    session->windows[session->window_count++] = window;
    return true;
}

// Keeps the first of each window listed more than once, in list order.
// Any client may write the client list. false without memory.
bool drop_repeats(X11Session* session)
{
    uint32_t count = session->window_count;
    auto* sorted = static_cast<X11KeyPlace*>(calloc(size_t(count) + 1, sizeof(X11KeyPlace)));
    auto* repeated = static_cast<bool*>(calloc(size_t(count) + 1, sizeof(bool)));
    if (!sorted || !repeated) {
        free(sorted);
        free(repeated);
        return false;
    }
    for (uint32_t i = 0; i < count; i++)
        sorted[i] = {session->windows[i].window, i};
    qsort(sorted, count, sizeof(X11KeyPlace), x11_key_place_order);
    for (uint32_t i = 1; i < count; i++)
        if (sorted[i].key == sorted[i - 1].key)
            repeated[sorted[i].place] = true;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; i++)
        if (!repeated[i])
            session->windows[kept++] = session->windows[i];
    session->window_count = kept;
    free(sorted);
    free(repeated);
    return true;
}

// At most ENTRY_LIST_MAX windows are asked for; the rest of the list is
// left on the server.
xcb_get_property_cookie_t ask_client_list(X11Session* session)
{
    return xcb_get_property(session->connection, 0, session->root,
                            session->ewmh._NET_CLIENT_LIST, XCB_ATOM_WINDOW, 0,
                            ENTRY_LIST_MAX);
}

bool read_ewmh_set(X11Session* session, xcb_get_property_cookie_t list_cookie)
{
    xcb_get_property_reply_t* reply = x11_property_reply(session, list_cookie);
    xcb_ewmh_get_windows_reply_t list;
    bool ok = reply && xcb_ewmh_get_windows_from_reply(&list, reply);
    uint32_t count = ok ? list.windows_len : 0;
    if (count > ENTRY_LIST_MAX)
        count = ENTRY_LIST_MAX;
    if (count > 0) {
        session->windows =
            static_cast<X11Window*>(calloc(count, sizeof(X11Window)));
        ok = session->windows != nullptr;
        for (uint32_t i = 0; ok && i < count; i++)
            session->windows[i] = {list.windows[i], list.windows[i], true, false};
        session->window_count = ok ? count : 0;
        ok = ok && drop_repeats(session);
    }
    free(reply);
    return ok || !reply;  // no client list at all is an empty list
}

struct ChildCookies {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t wm_state;
};

struct ChildFacts {
    bool exists;
    bool viewable;
    bool override_redirect;
    bool input_output;
    uint32_t wm_state;  // 0 when absent
};

ChildCookies ask_child(X11Session* session, xcb_window_t window)
{
    return {xcb_get_window_attributes(session->connection, window),
            xcb_get_property(session->connection, 0, window, session->wm_state,
                             session->wm_state, 0, 2)};
}

ChildFacts child_facts(X11Session* session, const ChildCookies& cookies)
{
    ChildFacts facts{};
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(session->connection, cookies.attributes,
                                        nullptr);
    xcb_get_property_reply_t* state = x11_property_reply(session, cookies.wm_state);
    if (attributes && state) {
        facts.exists = true;
        facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        facts.override_redirect = attributes->override_redirect;
        facts.input_output = attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        if (state->format == 32 && xcb_get_property_value_length(state) >= 4)
            memcpy(&facts.wm_state, xcb_get_property_value(state), 4);
    }
    free(state);
    free(attributes);
    return facts;
}

bool is_client(const ChildFacts& facts)
{
    return facts.exists &&
        (facts.wm_state == NORMAL_STATE || facts.wm_state == ICONIC_STATE);
}

// The most windows looked at inside frames, all frames together: a frame
// holds its client and a few windows of its own. Any client may make
// windows, as many as the server lets it.
constexpr uint32_t FRAMED_MAX = ENTRY_LIST_MAX * 4;

// The children of window, bottom to top, the first room of them; nullptr
// when it is gone. The caller frees the reply.
xcb_query_tree_reply_t* children_of(X11Session* session,
                                    xcb_query_tree_cookie_t cookie,
                                    xcb_window_t** children, int* count, uint32_t room)
{
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(session->connection, cookie, nullptr);
    *children = tree ? xcb_query_tree_children(tree) : nullptr;
    *count = tree ? xcb_query_tree_children_length(tree) : 0;
    if (uint32_t(*count) > room)
        *count = int(room);
    return tree;
}

struct TopLevel {
    xcb_window_t window;
    ChildFacts facts;
    xcb_query_tree_reply_t* frame;  // its children, when it may be a frame
    int framed;                     // how many of them are looked at
};

void clear_set(X11Session* session)
{
    free(session->windows);
    session->windows = nullptr;
    session->window_count = 0;
}

// The root's children bottom to top. Those with WM_STATE are clients of a
// window manager that does not reparent; inside the others (frames) the
// clients are looked for one level down. With no client anywhere there is
// no window manager: the viewable, not override-redirect children are the
// windows. Each level is one pipelined batch.
bool read_icccm_set(X11Session* session)
{
    clear_set(session);
    uint32_t room = 0;
    xcb_window_t* children = nullptr;
    int count = 0;
    xcb_query_tree_reply_t* tree = children_of(
        session, xcb_query_tree(session->connection, session->root), &children,
        &count, ENTRY_LIST_MAX);
    if (!tree)
        return false;
    auto* top = static_cast<TopLevel*>(calloc(size_t(count) + 1, sizeof(TopLevel)));
    auto* cookies =
        static_cast<ChildCookies*>(calloc(size_t(count) + 1, sizeof(ChildCookies)));
    auto* frames = static_cast<xcb_query_tree_cookie_t*>(
        calloc(size_t(count) + 1, sizeof(xcb_query_tree_cookie_t)));
    bool ok = top && cookies && frames;
    for (int i = 0; ok && i < count; i++)
        cookies[i] = ask_child(session, children[i]);
    xcb_flush(session->connection);
    for (int i = 0; ok && i < count; i++)
        top[i] = {children[i], child_facts(session, cookies[i]), nullptr, 0};

    for (int i = 0; ok && i < count; i++)
        if (top[i].facts.exists && !is_client(top[i].facts) &&
            !top[i].facts.override_redirect && top[i].facts.input_output)
            frames[i] = xcb_query_tree(session->connection, top[i].window);
    xcb_flush(session->connection);
    size_t inner_total = 0;
    for (int i = 0; ok && i < count; i++) {
        if (frames[i].sequence == 0)
            continue;
        xcb_window_t* inner = nullptr;
        top[i].frame = children_of(session, frames[i], &inner, &top[i].framed,
                                   FRAMED_MAX - uint32_t(inner_total));
        inner_total += size_t(top[i].framed);
    }

    auto* inner_cookies = static_cast<ChildCookies*>(
        calloc(inner_total + 1, sizeof(ChildCookies)));
    ok = ok && inner_cookies;
    size_t at = 0;
    for (int i = 0; ok && i < count; i++) {
        if (!top[i].frame)
            continue;
        xcb_window_t* inner = xcb_query_tree_children(top[i].frame);
        for (int j = 0; j < top[i].framed; j++)
            inner_cookies[at++] = ask_child(session, inner[j]);
    }
    xcb_flush(session->connection);
    bool any_client = false;
    at = 0;
    for (int i = 0; ok && i < count; i++) {
        if (is_client(top[i].facts)) {
            any_client = true;
            ok = append_window(session, &room,
                               {top[i].window, top[i].window, top[i].facts.viewable,
                                top[i].facts.wm_state == ICONIC_STATE});
        }
        if (!top[i].frame)
            continue;
        xcb_window_t* inner = xcb_query_tree_children(top[i].frame);
        for (int j = 0; j < top[i].framed; j++) {
            ChildFacts client = child_facts(session, inner_cookies[at++]);
            if (ok && is_client(client)) {
                any_client = true;
                ok = append_window(session, &room,
                                   {inner[j], top[i].window, client.viewable,
                                    client.wm_state == ICONIC_STATE});
            }
        }
    }

    session->list_kind = any_client ? LIST_ICCCM : LIST_BARE;
    for (int i = 0; ok && !any_client && i < count; i++)
        if (top[i].facts.viewable && !top[i].facts.override_redirect &&
            top[i].facts.input_output)
            ok = append_window(session, &room,
                               {top[i].window, top[i].window, true, false});
    for (int i = 0; top && i < count; i++)
        free(top[i].frame);
    free(inner_cookies);
    free(frames);
    free(cookies);
    free(top);
    free(tree);
    if (!ok)
        clear_set(session);
    return ok;
}

}  // namespace

bool x11_window_set_read(X11Session* session)
{
    if (session->list_kind != LIST_UNREAD)
        return true;
    xcb_ewmh_connection_t* ewmh = &session->ewmh;
    xcb_get_property_cookie_t check = xcb_ewmh_get_supporting_wm_check(ewmh, session->root);
    xcb_get_property_cookie_t list = ask_client_list(session);
    xcb_get_property_cookie_t active = xcb_ewmh_get_active_window(ewmh, 0);
    xcb_get_property_cookie_t desktop = xcb_ewmh_get_current_desktop(ewmh, 0);

    xcb_window_t wm_check = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_supporting_wm_check_reply(ewmh, check, &wm_check, nullptr))
        wm_check = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_active_window_reply(ewmh, active, &session->active_window,
                                          nullptr))
        session->active_window = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_current_desktop_reply(ewmh, desktop,
                                            &session->current_desktop, nullptr))
        session->current_desktop = ALL_DESKTOPS;
    if (wm_check == XCB_WINDOW_NONE) {
        xcb_discard_reply(session->connection, list.sequence);
        return read_icccm_set(session);
    }
    session->list_kind = LIST_EWMH;
    session->wm_check = wm_check;
    session->wm_check_cookie = xcb_ewmh_get_supporting_wm_check(ewmh, wm_check);
    return read_ewmh_set(session, list);
}

bool x11_window_set_confirm(X11Session* session)
{
    if (session->wm_check == XCB_WINDOW_NONE)
        return true;
    xcb_window_t itself = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_supporting_wm_check_reply(&session->ewmh,
                                                session->wm_check_cookie,
                                                &itself, nullptr))
        itself = XCB_WINDOW_NONE;
    bool live = itself == session->wm_check;
    session->wm_check = XCB_WINDOW_NONE;
    if (live)
        return true;
    read_icccm_set(session);
    return false;
}

int64_t x11_window_set_find(const X11Session* session, xcb_window_t window)
{
    if (window == XCB_WINDOW_NONE)
        return -1;
    for (uint32_t i = 0; i < session->window_count; i++)
        if (session->windows[i].window == window)
            return i;
    return -1;
}
