// One sway IPC connection for one request: opened by the request's first
// desktop call, closed with the request, with the views that the request
// read once from the tree.
#pragma once

#include <cstdint>

#include "platform/backends/sway/sway_ipc.h"
#include "platform/backends/sway/sway_json.h"
#include "platform/interface/desktop_report.h"
#include "platform/shared/entries/entry_list.h"

enum SwayTreeState { TREE_UNREAD, TREE_READ, TREE_FAILED };

struct SwaySession {
    int fd;
    int64_t deadline_ms;
    SwayReply reply;  // the buffer of every reply of the request

    SwayTreeState tree;
    SwayView* views;  // in Window List order: con id ascending
    uint32_t view_count;
    EntryList list;   // the views' entries, made once (the backend's)
};

// Opens sway's IPC when this is a sway session: WAYLAND_DISPLAY is set and
// not empty, and SWAYSOCK names a socket that takes the connection or,
// with SWAYSOCK unset or empty, I3SOCK names one whose GET_VERSION says it
// is sway's (i3's own is served by the X11 backend). false, with nothing
// left open, otherwise; a socket that takes no connection is noted in
// report.
bool sway_session_open(SwaySession* session, int64_t deadline_ms, DesktopReport* report);
void sway_session_close(SwaySession* session);

// Reads the tree with one GET_TREE unless the session has; false when it
// cannot be read (a later call does not try again).
bool sway_session_views_read(SwaySession* session);

// The listed view of con id, or nullptr.
const SwayView* sway_session_find(const SwaySession* session, uint32_t id);
