// The tests' own client of sway's IPC: reads sway's state from outside
// kova (the views, which one has the focus, where each is) and drives it
// with commands. Every wait is on sway's own events, with a deadline.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The IPC message types used here (sway-ipc(7)).
enum SwayMessage : uint32_t {
    SWAY_RUN_COMMAND = 0,
    SWAY_GET_WORKSPACES = 1,
    SWAY_SUBSCRIBE = 2,
    SWAY_GET_TREE = 4,
    SWAY_GET_VERSION = 7,
};

// Two connections to one socket: one for requests, one subscribed to the
// window and workspace events that sway_wait waits on. -1 when closed.
struct SwayIpc {
    int requests;
    int events;
};

// Connects both and subscribes; false when sway does not answer within
// timeout_ms.
bool sway_ipc_open(SwayIpc* ipc, const std::string& socket_path, int timeout_ms);
void sway_ipc_close(SwayIpc* ipc);

// One request on fd and its reply's payload. false on a broken connection,
// a reply of another type, or when none came within timeout_ms.
bool sway_ipc_request(int fd, uint32_t type, const std::string& payload,
                      std::string* reply, int timeout_ms);

// Connects to socket_path, asks GET_VERSION and returns its
// human_readable field; "" when sway does not answer within timeout_ms.
std::string sway_version(const std::string& socket_path, int timeout_ms);

// Runs the commands (one or more, separated by ';'); true when sway
// answered and every one of them succeeded.
bool sway_command(SwayIpc* ipc, const std::string& commands);

// A view as GET_TREE lists it.
struct SwayView {
    int64_t id;             // the con id
    std::string name;       // the title, bytes as sway sent them
    std::string app_id;     // "" for Xwayland views
    std::string shell;      // "xdg_shell" or "xwayland"
    int64_t pid;
    std::string workspace;  // "__i3_scratch" while hidden in the scratchpad
    bool focused;
};

// The views of the tree in tree order; false when sway did not answer.
bool sway_views(SwayIpc* ipc, std::vector<SwayView>* views);

// Read from one GET_TREE each; 0, "" or false when sway did not answer or
// nothing matches.
int64_t sway_focused_view(SwayIpc* ipc);
int64_t sway_view_by_name(SwayIpc* ipc, const std::string& name);
std::string sway_workspace_of(SwayIpc* ipc, int64_t view);
bool sway_in_scratchpad(SwayIpc* ipc, int64_t view);

// The name of the focused workspace, from GET_WORKSPACES.
std::string sway_focused_workspace(SwayIpc* ipc);

// Waits, on sway's window and workspace events, until done() holds or
// timeout_ms pass. what names what is waited for: on a time-out it is
// written to stderr with the time waited.
bool sway_wait(SwayIpc* ipc, int timeout_ms, const std::string& what,
               const std::function<bool()>& done);
