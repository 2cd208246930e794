// The switch on sway: "[con_id=N] focus", which also brings a view back
// from the scratchpad and shows its workspace, with GET_SEATS sent right
// behind it, before either reply is read. sway runs a connection's messages
// in order, so the seats read after the command show its effect: one round
// trip in all.
#include "platform/backends/sway/sway_switch.h"

#include <cstdio>

#include "platform/shared/posix/monotonic_clock.h"

namespace {

// How long sway gets to give the view the focus.
constexpr int64_t SWITCH_WAIT_MS = 1000;

constexpr char WINDOW_EVENTS[] = "[\"window\"]";

bool seats_focus_on(SwaySession* session, uint32_t id, int64_t deadline_ms)
{
    SwayReply* reply = &session->reply;
    return sway_ipc_await_reply(session->fd, SWAY_GET_SEATS, reply, deadline_ms) &&
        sway_seats_focus_on(reply->bytes, reply->length, id);
}

// A focus that did not come with the command may come later: focus changes
// are heard from the subscription on, and the seats read after it tell
// whether one came before.
bool await_focus(SwaySession* session, uint32_t id, int64_t deadline_ms)
{
    SwayReply* reply = &session->reply;
    int fd = session->fd;
    if (!sway_ipc_send(fd, SWAY_SUBSCRIBE, WINDOW_EVENTS, sizeof WINDOW_EVENTS - 1,
                       deadline_ms) ||
        !sway_ipc_send(fd, SWAY_GET_SEATS, "", 0, deadline_ms) ||
        !sway_ipc_await_reply(fd, SWAY_SUBSCRIBE, reply, deadline_ms) ||
        !sway_subscribe_succeeded(reply->bytes, reply->length))
        return false;
    if (seats_focus_on(session, id, deadline_ms))
        return true;
    while (sway_ipc_receive(fd, reply, deadline_ms))
        if (reply->type == SWAY_EVENT_WINDOW &&
            sway_event_focuses(reply->bytes, reply->length, id))
            return true;
    return false;
}

}  // namespace

uint32_t sway_switch_to(SwaySession* session, uint32_t id)
{
    if (!sway_session_views_read(session) || !sway_session_find(session, id))
        return 1;
    int64_t deadline_ms = monotonic_ms() + SWITCH_WAIT_MS;
    if (deadline_ms > session->deadline_ms)
        deadline_ms = session->deadline_ms;
    char command[SWAY_IPC_PAYLOAD_MAX];
    int length = snprintf(command, sizeof command, "[con_id=%u] focus", id);
    SwayReply* reply = &session->reply;
    int fd = session->fd;
    if (!sway_ipc_send(fd, SWAY_RUN_COMMAND, command, uint32_t(length), deadline_ms) ||
        !sway_ipc_send(fd, SWAY_GET_SEATS, "", 0, deadline_ms) ||
        !sway_ipc_await_reply(fd, SWAY_RUN_COMMAND, reply, deadline_ms) ||
        !sway_command_succeeded(reply->bytes, reply->length))
        return 1;
    if (seats_focus_on(session, id, deadline_ms) ||
        await_focus(session, id, deadline_ms))
        return 0;
    return 1;
}
