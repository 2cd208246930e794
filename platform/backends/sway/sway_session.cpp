// Opening and closing the request's sway IPC connection, and its one read
// of the tree.
#include "platform/backends/sway/sway_session.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/backends/sway/sway_texts.h"
#include "platform/shared/posix/session_variable.h"

// Overwrites the session without freeing what it held, so one that is still open has to go through
// sway_session_close first.
bool sway_session_open(SwaySession* session, int64_t deadline_ms, DesktopReport* report)
{
    memset(session, 0, sizeof *session);
    // Zero is a valid descriptor, so after the memset only -1 tells sway_session_close that there
    // is nothing to close.
    session->fd = -1;
    session->deadline_ms = deadline_ms;
    if (!session_variable("WAYLAND_DISPLAY"))
        return false;
    const char* path = session_variable("SWAYSOCK");
    bool ask_variant = !path;
    if (ask_variant)
        path = session_variable("I3SOCK");
    if (!path)
        return false;
    session->fd = sway_ipc_connect(path, deadline_ms);
    if (session->fd < 0) {
        report_step(report, &SWAY_UNREACHABLE);
        return false;
    }
    if (ask_variant &&
        !(sway_ipc_request(session->fd, SWAY_GET_VERSION, "", &session->reply,
                           deadline_ms) &&
          sway_version_is_sway(session->reply.bytes, session->reply.length))) {
        sway_session_close(session);
        return false;
    }
    report->route = &SWAY_ROUTE;
    return true;
}

void sway_session_close(SwaySession* session)
{
    if (session->fd >= 0)
        close(session->fd);
    free(session->reply.bytes);
    free(session->views);
    entry_list_release(&session->list);
    // Zeroing drops the freed pointers and puts tree back to TREE_UNREAD, so a second close does
    // nothing.
    memset(session, 0, sizeof *session);
    session->fd = -1;
}

namespace {

// The tree is parsed a chunk at a time as it comes: its text is never held
// whole, whatever its length.
constexpr uint32_t TREE_CHUNK = 64u << 10;

bool tree_read(SwaySession* session)
{
    int fd = session->fd;
    int64_t deadline_ms = session->deadline_ms;
    uint32_t length = 0;
    if (!sway_ipc_send(fd, SWAY_GET_TREE, "", 0, deadline_ms) ||
        !sway_ipc_await_header(fd, SWAY_GET_TREE, &length, deadline_ms))
        return false;
    SwayReply* reply = &session->reply;
    // The request's one reply buffer doubles as the chunk buffer. If realloc fails, the old block
    // stays in the session and is freed at close.
    if (reply->capacity < TREE_CHUNK) {
        auto* bytes = static_cast<char*>(realloc(reply->bytes, TREE_CHUNK));
        if (!bytes)
            return false;
        reply->bytes = bytes;
        reply->capacity = TREE_CHUNK;
    }
    SwayTreeRead* tree = sway_tree_read_start();
    if (!tree)
        return false;
    bool fed = true;
    while (fed && length > 0) {
        // A payload of 150000 bytes is fed as 65536, 65536 and 18928.
        uint32_t part = length < TREE_CHUNK ? length : TREE_CHUNK;
        fed = sway_ipc_read_payload(fd, reply->bytes, part, deadline_ms) &&
            sway_tree_read_more(tree, reply->bytes, part);
        length -= part;
    }
    if (!fed) {
        sway_tree_read_stop(tree);
        return false;
    }
    // Frees the parser on success and failure alike, so stop belongs only to the path above. An
    // empty payload skips the loop and fails here, as no JSON value was read.
    return sway_tree_read_end(tree, &session->views, &session->view_count);
}

}  // namespace

bool sway_session_views_read(SwaySession* session)
{
    // A failure is remembered because it can leave part of the payload in the socket, where
    // another request would take it for a header.
    if (session->tree == TREE_UNREAD)
        session->tree = tree_read(session) ? TREE_READ : TREE_FAILED;
    return session->tree == TREE_READ;
}

const SwayView* sway_session_find(const SwaySession* session, uint32_t id)
{
    if (id == 0)
        return nullptr;
    // Before a successful read view_count is 0, so the search finds nothing.
    for (uint32_t i = 0; i < session->view_count; i++)
        if (session->views[i].id == id)
            return &session->views[i];
    return nullptr;
}
