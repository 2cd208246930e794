// Finding the caller's own window: WINDOWID first, then the process
// ancestry against the process id of each window's client, as the X server
// vouches for it (X-Resource), or where it knows none, _NET_WM_PID.
#include "platform/x11/x11_own_window.h"

#include <unistd.h>
#include <xcb/res.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/parent_process.h"
#include "platform/x11/x11_window_set.h"

namespace {

// A window nested deeper than this in the terminal's window is not worth
// following.
constexpr int MAX_WINDOW_DEPTH = 16;
constexpr uint32_t HOST_NAME_WORDS = 64;

struct ClientProcess {
    xcb_window_t window;
    uint32_t pid;  // 0: unknown, or the window's client runs on another host
};

// The X server's own word on which process made each window: the local
// client pid of X-Resource 1.2, which it reads from the client's socket
// (SO_PEERCRED). A client of another host, or over TCP, has none; so has
// every client of a server without the extension. Any client can write
// any window's _NET_WM_PID, so that is taken only for a client without.
struct VouchedPids {
    xcb_res_query_client_ids_cookie_t cookie;
    bool asked;
    uint32_t resource_mask;  // the client bits of an id are the rest
};

// One query for each window's client (the client bits of the window's id),
// sent with the batch; nothing when the server has no X-Resource, as
// x11_own_window asked it ahead.
void vouched_pids_ask(X11Session* session, VouchedPids* vouched)
{
    *vouched = {};
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(session->connection, &xcb_res_id);
    uint32_t count = session->window_count;
    if (!extension || !extension->present || count == 0)
        return;
    auto* queries = static_cast<xcb_res_client_id_spec_t*>(
        calloc(count, sizeof(xcb_res_client_id_spec_t)));
    if (!queries)
        return;
    vouched->resource_mask = xcb_get_setup(session->connection)->resource_id_mask;
    for (uint32_t i = 0; i < count; i++)
        queries[i] = {session->windows[i].window & ~vouched->resource_mask,
                    XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    vouched->cookie = xcb_res_query_client_ids(session->connection, count, queries);
    vouched->asked = true;
    free(queries);
}

void vouched_pids_discard(X11Session* session, VouchedPids* vouched)
{
    if (vouched->asked)
        xcb_discard_reply(session->connection, vouched->cookie.sequence);
    vouched->asked = false;
}

// The pid of each window's client into clients[i].pid where the server
// gave one; the others are left as they are. A server whose X-Resource
// is older than 1.2 answers with an error: none then.
void vouched_pids_take(X11Session* session, VouchedPids* vouched, ClientProcess* clients)
{
    if (!vouched->asked)
        return;
    xcb_generic_error_t* error = nullptr;
    xcb_res_query_client_ids_reply_t* reply =
        xcb_res_query_client_ids_reply(session->connection, vouched->cookie, &error);
    free(error);
    if (!reply)
        return;
    for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        const xcb_res_client_id_value_t* value = it.data;
        if (!(value->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) ||
            xcb_res_client_id_value_value_length(value) != 1)
            continue;
        uint32_t pid = *xcb_res_client_id_value_value(value);
        for (uint32_t i = 0; i < session->window_count; i++)
            if ((clients[i].window & ~vouched->resource_mask) == value->spec.client)
                clients[i].pid = pid;
    }
    free(reply);
}

// WINDOWID as terminals write it: a decimal window id. 0 when unset or not
// a number.
xcb_window_t window_id_of_terminal()
{
    const char* text = getenv("WINDOWID");
    if (!text || *text < '0' || *text > '9')
        return XCB_WINDOW_NONE;
    char* end = nullptr;
    errno = 0;
    unsigned long long id = strtoull(text, &end, 0);
    if (errno != 0 || *end != '\0' || id > UINT32_MAX)
        return XCB_WINDOW_NONE;
    return xcb_window_t(id);
}

// The listed window that is window or holds it, walking up the tree.
xcb_window_t listed_ancestor(X11Session* session, xcb_window_t window)
{
    for (int depth = 0; depth < MAX_WINDOW_DEPTH && window != XCB_WINDOW_NONE;
         depth++) {
        if (x11_window_set_find(session, window) >= 0)
            return window;
        if (window == session->root)
            return XCB_WINDOW_NONE;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(
            session->connection, xcb_query_tree(session->connection, window),
            nullptr);
        window = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        free(tree);
    }
    return XCB_WINDOW_NONE;
}

// A _NET_WM_PID is only a process id on the host named by WM_CLIENT_MACHINE;
// a window that names another host is no process of ours.
bool runs_here(const xcb_get_property_reply_t* machine, const char* host_name)
{
    if (!machine || machine->format != 8 || machine->type == XCB_ATOM_NONE)
        return true;
    auto* bare = const_cast<xcb_get_property_reply_t*>(machine);
    int length = xcb_get_property_value_length(bare);
    return size_t(length) == strlen(host_name) &&
        memcmp(xcb_get_property_value(bare), host_name, size_t(length)) == 0;
}

// Pipelined: every request goes out before the first reply is read.
bool read_client_processes(X11Session* session, ClientProcess* clients)
{
    char host_name[256] = {};
    gethostname(host_name, sizeof host_name - 1);
    uint32_t count = session->window_count;
    auto* cookies = static_cast<xcb_get_property_cookie_t*>(
        calloc(size_t(count) * 2 + 1, sizeof(xcb_get_property_cookie_t)));
    if (!cookies)
        return false;
    VouchedPids vouched;
    vouched_pids_ask(session, &vouched);
    for (uint32_t i = 0; i < count; i++) {
        xcb_window_t window = session->windows[i].window;
        cookies[2 * i] = xcb_ewmh_get_wm_pid(&session->ewmh, window);
        cookies[2 * i + 1] = xcb_get_property(
            session->connection, 0, window, XCB_ATOM_WM_CLIENT_MACHINE,
            XCB_GET_PROPERTY_TYPE_ANY, 0, HOST_NAME_WORDS);
    }
    xcb_flush(session->connection);
    if (!x11_window_set_confirm(session)) {
        vouched_pids_discard(session, &vouched);
        for (uint32_t i = 0; i < 2 * count; i++)
            xcb_discard_reply(session->connection, cookies[i].sequence);
        free(cookies);
        return false;  // the caller reads again for the new set
    }
    for (uint32_t i = 0; i < count; i++) {
        uint32_t pid = 0;
        if (!xcb_ewmh_get_wm_pid_reply(&session->ewmh, cookies[2 * i], &pid,
                                       nullptr))
            pid = 0;
        xcb_get_property_reply_t* machine =
            x11_property_reply(session, cookies[2 * i + 1]);
        clients[i] = {session->windows[i].window,
                      runs_here(machine, host_name) ? pid : 0};
        free(machine);
    }
    free(cookies);
    vouched_pids_take(session, &vouched, clients);
    return true;
}

xcb_window_t window_of_process_or_ancestor(const ClientProcess* clients,
                                           uint32_t count, uint32_t pid)
{
    uint32_t chain[ANCESTRY_MAX];
    uint32_t length = process_ancestry(pid, chain, ANCESTRY_MAX);
    for (uint32_t depth = 0; depth < length; depth++)
        for (uint32_t i = 0; i < count; i++)
            if (clients[i].pid == chain[depth])
                return clients[i].window;
    return XCB_WINDOW_NONE;
}

}  // namespace

xcb_window_t x11_own_window(X11Session* session, uint32_t pid)
{
    // Asked ahead, its answer comes with the window set's.
    xcb_prefetch_extension_data(session->connection, &xcb_res_id);
    if (!x11_window_set_read(session))
        return XCB_WINDOW_NONE;
    xcb_window_t terminal = window_id_of_terminal();
    if (terminal != XCB_WINDOW_NONE) {
        x11_window_set_confirm(session);
        xcb_window_t listed = listed_ancestor(session, terminal);
        if (listed != XCB_WINDOW_NONE)
            return listed;
    }
    for (int tries = 0; tries < 2; tries++) {
        uint32_t count = session->window_count;
        auto* clients =
            static_cast<ClientProcess*>(calloc(size_t(count) + 1, sizeof(ClientProcess)));
        if (!clients)
            return XCB_WINDOW_NONE;
        xcb_window_t found = XCB_WINDOW_NONE;
        bool read = read_client_processes(session, clients);
        if (read)
            found = window_of_process_or_ancestor(clients, count, pid);
        free(clients);
        if (read)
            return found;
    }
    return XCB_WINDOW_NONE;
}
