// The caller's own Window List entry on X11: the client window whose
// _NET_WM_PID is the caller or its nearest ancestor, such as the terminal
// emulator that runs the caller's shell.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/linux/parent_process.h"
#include "platform/switch_list.h"
#include "platform/x11/x11_session.h"

namespace {

// Ancestry deeper than this is a loop or not worth following.
constexpr int MAX_ANCESTORS = 64;
constexpr uint32_t HOST_NAME_WORDS = 64;

struct ClientProcess {
    xcb_window_t window;
    uint32_t pid;  // 0: unknown, or the window's client runs on another host
};

// A _NET_WM_PID is only a process id on the host named by WM_CLIENT_MACHINE;
// a window that names another host is no process of ours.
bool runs_here(const xcb_get_property_reply_t* machine, const char* host_name)
{
    if (!machine || machine->type != XCB_ATOM_STRING || machine->format != 8)
        return true;
    int length = xcb_get_property_value_length(machine);
    const void* value =
        xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(machine));
    return size_t(length) == strlen(host_name) &&
        memcmp(value, host_name, size_t(length)) == 0;
}

// Pipelined: every request goes out before the first reply is read.
void read_client_processes(X11Session* session,
                           const xcb_ewmh_get_windows_reply_t* list,
                           ClientProcess* clients)
{
    char host_name[256] = {};
    gethostname(host_name, sizeof host_name - 1);
    uint32_t count = list->windows_len;
    auto* cookies = static_cast<xcb_get_property_cookie_t*>(
        calloc(size_t(count) * 2, sizeof(xcb_get_property_cookie_t)));
    if (!cookies)
        return;
    for (uint32_t i = 0; i < count; i++) {
        cookies[2 * i] = xcb_ewmh_get_wm_pid(&session->ewmh, list->windows[i]);
        cookies[2 * i + 1] = xcb_get_property(
            session->connection, 0, list->windows[i], XCB_ATOM_WM_CLIENT_MACHINE,
            XCB_ATOM_STRING, 0, HOST_NAME_WORDS);
    }
    for (uint32_t i = 0; i < count; i++) {
        uint32_t pid = 0;
        if (!xcb_ewmh_get_wm_pid_reply(&session->ewmh, cookies[2 * i], &pid,
                                       nullptr))
            pid = 0;
        xcb_get_property_reply_t* machine =
            x11_property_reply(session, cookies[2 * i + 1]);
        clients[i] = {list->windows[i], runs_here(machine, host_name) ? pid : 0};
        free(machine);
    }
    free(cookies);
}

HSWITCH window_of_process_or_ancestor(const ClientProcess* clients,
                                      uint32_t count, uint32_t pid)
{
    for (int depth = 0; depth < MAX_ANCESTORS && pid != 0; depth++) {
        for (uint32_t i = 0; i < count; i++)
            if (clients[i].pid == pid)
                return clients[i].window;
        pid = parent_process(pid);
    }
    return 0;
}

}  // namespace

HSWITCH WinQuerySwitchHandle(HWND hwnd, PID pid)
{
    X11Session session;
    if (!x11_session_open(&session))
        return 0;
    HSWITCH found = 0;
    xcb_ewmh_get_windows_reply_t list;
    if (x11_client_list(&session, &list)) {
        if (hwnd != NULLHANDLE) {
            found = x11_client_list_holds(&list, hwnd) ? hwnd : 0;
        } else if (list.windows_len > 0) {
            auto* clients = static_cast<ClientProcess*>(
                calloc(list.windows_len, sizeof(ClientProcess)));
            if (clients) {
                read_client_processes(&session, &list, clients);
                found = window_of_process_or_ancestor(clients, list.windows_len,
                                                      pid);
                free(clients);
            }
        }
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    x11_session_close(&session);
    return found;
}
