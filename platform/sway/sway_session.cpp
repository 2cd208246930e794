// Opening and closing the request's sway IPC connection, and its one read
// of the tree.
#include "platform/sway/sway_session.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/session_variable.h"

bool sway_session_open(SwaySession* session, int64_t deadline_ms, DesktopReport* report)
{
    memset(session, 0, sizeof *session);
    // 0 is a valid descriptor, so -1 marks that none is open and keeps sway_session_close from
    // closing one it does not own.
    session->fd = -1;
    session->deadline_ms = deadline_ms;
    if (!session_variable("WAYLAND_DISPLAY"))
        return false;
    const char* path = session_variable("SWAYSOCK");
    // I3SOCK can name the socket of i3 as well, so a path taken from it counts only once the
    // version reply names sway as its variant. A path from SWAYSOCK is used without asking.
    bool ask_variant = !path;
    if (ask_variant)
        path = session_variable("I3SOCK");
    if (!path)
        return false;
    session->fd = sway_ipc_connect(path, deadline_ms);
    if (session->fd < 0) {
        report_step(report, STEP_SWAY_UNREACHABLE);
        return false;
    }
    if (ask_variant &&
        !(sway_ipc_request(session->fd, SWAY_GET_VERSION, "", &session->reply,
                           deadline_ms) &&
          sway_version_is_sway(session->reply.bytes, session->reply.length))) {
        // Releases both the socket and any reply bytes already received, so the caller has nothing
        // to close after false.
        sway_session_close(session);
        return false;
    }
    return true;
}

void sway_session_close(SwaySession* session)
{
    if (session->fd >= 0)
        close(session->fd);
    free(session->reply.bytes);
    free(session->views);
    entry_list_release(&session->list);
    // Clears the freed pointers, so that a second close finds no descriptor and no memory to
    // release again.
    memset(session, 0, sizeof *session);
    session->fd = -1;
}

bool sway_session_views_read(SwaySession* session)
{
    if (session->tree == TREE_UNREAD) {
        bool read = sway_ipc_request(session->fd, SWAY_GET_TREE, "", &session->reply,
                                     session->deadline_ms) &&
            sway_tree_views(session->reply.bytes, session->reply.length,
                            &session->views, &session->view_count);
        // Failure is remembered as well: later calls return false at once instead of sending the
        // request again on the same connection.
        session->tree = read ? TREE_READ : TREE_FAILED;
    }
    return session->tree == TREE_READ;
}

// The pointer leads into the session's own array and holds until the session is closed. Before the
// tree has been read view_count is 0, so nothing is found.
const SwayView* sway_session_find(const SwaySession* session, uint32_t id)
{
    if (id == 0)
        return nullptr;
    for (uint32_t i = 0; i < session->view_count; i++)
        if (session->views[i].id == id)
            return &session->views[i];
    return nullptr;
}
