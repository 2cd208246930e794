// Finding the caller's own window: WINDOWID first, then the process
// ancestry against the process id of each window's client, as the X server
// vouches for it (X-Resource), or where it knows none, _NET_WM_PID.
#include "platform/backends/x11/x11_own_window.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/backends/x11/x11_client_pids.h"
#include "platform/backends/x11/x11_window_set.h"
#include "platform/shared/linux/parent_process.h"

namespace {

// A window nested deeper than this in the terminal's window is not worth
// following.
constexpr int MAX_WINDOW_DEPTH = 16;
constexpr uint32_t HOST_NAME_WORDS = 64;

struct ClientProcess {
    xcb_window_t window;
    uint32_t pid;  // 0: unknown, or the window's client runs on another host
};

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

// A window's _NET_WM_PID where the server's process ids are not this
// process's: pids[i] the server's pid of its client, 0 for none. A client
// whose own word is the server's pid of it runs beside the server, and its
// number means another process here; one whose word differs may run here,
// as kova does.
uint32_t foreign_view_pid(uint32_t wm_pid, uint32_t server_pid)
{
    return server_pid != 0 && wm_pid == server_pid ? 0 : wm_pid;
}

// Pipelined: every request goes out before the first reply is read. Any
// client may write any window's _NET_WM_PID: the server's word comes first,
// and the window's counts only for a client the server names no process of.
// The server's word is only taken when it names kova's own connection by
// kova's own pid: else the server counts processes in another pid namespace
// (a container that shares the host's X socket, or the server's), or on
// another host, or knows no pid of kova's (TCP), and its numbers are no
// process ids here.
bool read_client_processes(X11Session* session, ClientProcess* clients)
{
    char host_name[256] = {};
    gethostname(host_name, sizeof host_name - 1);
    uint32_t count = session->window_count;
    auto* cookies = static_cast<xcb_get_property_cookie_t*>(
        calloc(size_t(count) * 2 + 1, sizeof(xcb_get_property_cookie_t)));
    auto* vouched = static_cast<uint32_t*>(calloc(size_t(count) + 1, sizeof(uint32_t)));
    // The set's windows, and last kova's own stamp window.
    auto* asked_for = static_cast<X11Window*>(calloc(size_t(count) + 1, sizeof(X11Window)));
    X11ClientPids asked;
    bool ok = cookies && vouched && asked_for;
    if (ok) {
        memcpy(asked_for, session->windows, size_t(count) * sizeof(X11Window));
        asked_for[count].window = session->stamp_window;
        ok = x11_client_pids_ask(session->connection, asked_for, count + 1, &asked);
    }
    if (!ok) {
        free(asked_for);
        free(cookies);
        free(vouched);
        return false;
    }
    for (uint32_t i = 0; i < count; i++) {
        xcb_window_t window = session->windows[i].window;
        cookies[2 * i] = xcb_ewmh_get_wm_pid(&session->ewmh, window);
        cookies[2 * i + 1] = xcb_get_property(
            session->connection, 0, window, XCB_ATOM_WM_CLIENT_MACHINE,
            XCB_GET_PROPERTY_TYPE_ANY, 0, HOST_NAME_WORDS);
    }
    xcb_flush(session->connection);
    if (!x11_window_set_confirm(session)) {
        x11_client_pids_discard(session->connection, &asked);
        for (uint32_t i = 0; i < 2 * count; i++)
            xcb_discard_reply(session->connection, cookies[i].sequence);
        free(asked_for);
        free(cookies);
        free(vouched);
        return false;  // the caller reads again for the new set
    }
    x11_client_pids_take(session->connection, &asked, asked_for, count + 1, vouched);
    bool same_view = vouched[count] == uint32_t(getpid());
    for (uint32_t i = 0; i < count; i++) {
        uint32_t pid = 0;
        if (!xcb_ewmh_get_wm_pid_reply(&session->ewmh, cookies[2 * i], &pid,
                                       nullptr))
            pid = 0;
        xcb_get_property_reply_t* machine =
            x11_property_reply(session, cookies[2 * i + 1]);
        if (same_view && vouched[i])
            pid = vouched[i];
        else if (!runs_here(machine, host_name))
            pid = 0;
        else if (!same_view)
            pid = foreign_view_pid(pid, vouched[i]);
        clients[i] = {session->windows[i].window, pid};
        free(machine);
    }
    free(asked_for);
    free(cookies);
    free(vouched);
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
    x11_client_pids_prefetch(session->connection);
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
