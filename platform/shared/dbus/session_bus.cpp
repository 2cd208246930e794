// One request's session bus connection over sd-bus, with every wait
// polled against the request's deadline: sd-bus's own blocking calls
// (sd_bus_flush, a call before the Hello is answered) have no bound. sd-bus
// takes in any message up to its own limit, far past what a request may
// hold, so the bytes from the bus reach it only through the relay here.
#include "platform/shared/dbus/session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <systemd/sd-bus.h>

#include "platform/shared/posix/monotonic_clock.h"

namespace {

// A message's fixed header up to its header fields' length: the endianness
// byte, the kind, the flags, the protocol version, the body's length, the
// serial, the fields' length.
constexpr uint32_t HEADER_SIZE = 16;

// The bus's authentication lines are short; one longer than this, or
// more of them than this all told, is no bus.
constexpr uint32_t HANDSHAKE_LINE_MAX = 512;
constexpr uint32_t HANDSHAKE_MAX = 4096;

uint64_t usec_left(int64_t deadline_ms)
{
    int64_t left = deadline_ms - monotonic_ms();
    return left > 0 ? uint64_t(left) * 1000 : 0;
}

uint32_t header_word(const uint8_t* header, uint32_t at)
{
    const uint8_t* p = header + at;
    if (header[0] == 'l')
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

// Looks at what came from the bus past in_checked, and lets on what may
// go to sd-bus: the authentication lines (each ends in a newline; the
// first message begins with its endianness byte, which no line of the bus
// begins with), then whole messages whose header says they are within
// SESSION_BUS_MESSAGE_MAX. false when one is not, or is no message.
bool relay_check(SessionBus* bus)
{
    while (bus->in_checked < bus->in_end) {
        uint32_t ready = bus->in_end - bus->in_checked;
        const uint8_t* next = bus->in + bus->in_checked;
        if (bus->in_handshake && (bus->line_length > 0 || (next[0] != 'l' && next[0] != 'B'))) {
            if (++bus->line_length > HANDSHAKE_LINE_MAX || ++bus->handshake_bytes > HANDSHAKE_MAX)
                return false;
            if (next[0] == '\n')
                bus->line_length = 0;
            bus->in_checked++;
            continue;
        }
        bus->in_handshake = false;
        if (bus->message_left > 0) {
            uint32_t taken = bus->message_left < ready ? uint32_t(bus->message_left) : ready;
            bus->message_left -= taken;
            bus->in_checked += taken;
            continue;
        }
        if (ready < HEADER_SIZE)
            return true;
        if ((next[0] != 'l' && next[0] != 'B') || next[3] != 1)
            return false;
        uint64_t fields = header_word(next, 12);
        uint64_t size = HEADER_SIZE + ((fields + 7) & ~uint64_t(7)) + header_word(next, 4);
        if (size > SESSION_BUS_MESSAGE_MAX)
            return false;
        bus->message_left = size;
    }
    return true;
}

// Moves what it can each way without waiting. true when any byte moved
// (sd-bus may have something to do); sets failed when a socket broke or a
// message was refused.
bool relay_move(SessionBus* bus)
{
    bool moved = false;
    if (bus->in_start == bus->in_end) {
        bus->in_start = bus->in_checked = bus->in_end = 0;
    } else if (bus->in_end == SESSION_BUS_RELAY_ROOM && bus->in_start > 0) {
        // A header cut by the buffer's end: the rest of it goes on its heels.
        uint32_t kept = bus->in_end - bus->in_start;
        memmove(bus->in, bus->in + bus->in_start, kept);
        bus->in_checked -= bus->in_start;
        bus->in_start = 0;
        bus->in_end = kept;
    }
    if (!bus->bus_ended && bus->in_end < SESSION_BUS_RELAY_ROOM) {
        ssize_t got = recv(bus->bus_fd, bus->in + bus->in_end, SESSION_BUS_RELAY_ROOM - bus->in_end,
                           MSG_DONTWAIT);
        if (got > 0) {
            bus->in_end += uint32_t(got);
            moved = true;
        } else if (got == 0) {
            bus->bus_ended = true;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            bus->failed = true;
        }
    }
    if (!relay_check(bus))
        bus->failed = true;
    if (bus->failed)
        return moved;
    if (bus->in_start < bus->in_checked) {
        ssize_t put = send(bus->relay_fd, bus->in + bus->in_start, bus->in_checked - bus->in_start,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put > 0) {
            bus->in_start += uint32_t(put);
            moved = true;
        } else if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            bus->failed = true;
        }
    }
    if (bus->bus_ended && bus->in_start == bus->in_end)
        shutdown(bus->relay_fd, SHUT_WR);  // sd-bus reads all, then the end
    if (bus->out_start == bus->out_end)
        bus->out_start = bus->out_end = 0;
    if (bus->out_end < SESSION_BUS_RELAY_ROOM) {
        ssize_t got = recv(bus->relay_fd, bus->out + bus->out_end,
                           SESSION_BUS_RELAY_ROOM - bus->out_end, MSG_DONTWAIT);
        if (got > 0) {
            bus->out_end += uint32_t(got);
            moved = true;
        } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            bus->failed = true;
        }
    }
    if (bus->out_start < bus->out_end) {
        ssize_t put = send(bus->bus_fd, bus->out + bus->out_start, bus->out_end - bus->out_start,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put > 0) {
            bus->out_start += uint32_t(put);
            moved = true;
        } else if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            bus->failed = true;
        }
    }
    return moved;
}

// Waits until the relay can move a byte, sd-bus's own next timeout, or
// the deadline. false once the deadline has passed.
bool relay_wait(SessionBus* bus, int64_t deadline_ms)
{
    int64_t left_ms = deadline_ms - monotonic_ms();
    if (left_ms <= 0)
        return false;
    uint64_t timeout_usec = UINT64_MAX;
    if (sd_bus_get_timeout(bus->sd, &timeout_usec) > 0 && timeout_usec != UINT64_MAX) {
        uint64_t now_usec = uint64_t(monotonic_us());
        int64_t due_ms =
            timeout_usec > now_usec ? int64_t((timeout_usec - now_usec + 999) / 1000) : 0;
        if (due_ms < left_ms)
            left_ms = due_ms;
    }
    struct pollfd fds[2] = {{bus->bus_fd, 0, 0}, {bus->relay_fd, 0, 0}};
    if (!bus->bus_ended && bus->in_end < SESSION_BUS_RELAY_ROOM)
        fds[0].events |= POLLIN;
    if (bus->out_start < bus->out_end)
        fds[0].events |= POLLOUT;
    if (bus->out_end < SESSION_BUS_RELAY_ROOM)
        fds[1].events |= POLLIN;
    if (bus->in_start < bus->in_checked)
        fds[1].events |= POLLOUT;
    poll(fds, 2, int(left_ms));
    return true;
}

bool ready(const void* subject)
{
    return sd_bus_is_ready(static_cast<const SessionBus*>(subject)->sd) > 0;
}

// Nothing left for sd-bus to write, nor for the relay to pass on.
bool nothing_queued(const void* subject)
{
    const auto* bus = static_cast<const SessionBus*>(subject);
    uint64_t queued = 1;
    return sd_bus_get_n_queued_write(bus->sd, &queued) < 0 ||
        (queued == 0 && bus->out_start == bus->out_end);
}

struct PendingCall {
    sd_bus_message* reply;  // the method return, referenced
    bool answered;
};

int call_answered(sd_bus_message* reply, void* data, sd_bus_error*)
{
    auto* pending = static_cast<PendingCall*>(data);
    pending->answered = true;
    if (!sd_bus_message_is_method_error(reply, nullptr))
        pending->reply = sd_bus_message_ref(reply);
    return 0;
}

bool call_done(const void* subject)
{
    return static_cast<const PendingCall*>(subject)->answered;
}

struct PendingCalls {
    const PendingCall* calls;
    uint32_t count;
};

bool all_done(const void* subject)
{
    const auto* pending = static_cast<const PendingCalls*>(subject);
    for (uint32_t i = 0; i < pending->count; i++)
        if (!pending->calls[i].answered)
            return false;
    return true;
}

bool digits(const char* text, const char** end)
{
    const char* p = text;
    while (*p >= '0' && *p <= '9')
        p++;
    *end = p;
    return p != text;
}

// From here on sd-bus's socket is one end of a pair and the bus's own
// socket is under another number, the relay's alone. Done before sd-bus
// reads anything: its authentication reads take in whatever has come.
bool relay_install(SessionBus* bus)
{
    int fd = sd_bus_get_fd(bus->sd);
    int pair[2];
    if (fd < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) < 0)
        return false;
    bus->bus_fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    bool installed = bus->bus_fd >= 0 && dup3(pair[0], fd, O_CLOEXEC) >= 0;
    close(pair[0]);
    bus->relay_fd = pair[1];
    return installed;
}

}  // namespace

SessionBus* session_bus_open(int64_t deadline_ms)
{
    const char* address = secure_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return nullptr;
    auto* bus = static_cast<SessionBus*>(calloc(1, sizeof(SessionBus)));
    if (!bus)
        return nullptr;
    bus->bus_fd = bus->relay_fd = -1;
    bus->in_handshake = true;
    // No descriptors passed: the relay moves bytes only.
    bool started = sd_bus_new(&bus->sd) >= 0 && sd_bus_set_address(bus->sd, address) >= 0 &&
        sd_bus_set_bus_client(bus->sd, 1) >= 0 && sd_bus_negotiate_fds(bus->sd, 0) >= 0 &&
        sd_bus_set_description(bus->sd, "kova") >= 0 && usec_left(deadline_ms) > 0 &&
        sd_bus_start(bus->sd) >= 0 && relay_install(bus);
    if (!started) {
        bus->failed = true;
        session_bus_close(bus, deadline_ms);
        return nullptr;
    }
    return bus;
}

void session_bus_close(SessionBus* bus, int64_t deadline_ms)
{
    if (!bus)
        return;
    if (bus->sd && !bus->failed) {
        sd_bus_process(bus->sd, nullptr);  // writes what it can without waiting
        relay_move(bus);
        session_bus_wait_until(bus, deadline_ms, nothing_queued, bus);
    }
    sd_bus_close_unref(bus->sd);
    if (bus->bus_fd >= 0)
        close(bus->bus_fd);
    if (bus->relay_fd >= 0)
        close(bus->relay_fd);
    free(bus);
}

bool session_bus_wait_until(SessionBus* bus, int64_t deadline_ms,
                            bool (*until)(const void* subject), const void* subject)
{
    for (;;) {
        if (until(subject))
            return true;
        if (bus->failed)
            return false;
        int processed = sd_bus_process(bus->sd, nullptr);
        if (processed < 0)
            return false;
        bool moved = relay_move(bus);
        if (bus->failed)
            return false;
        if ((processed > 0 || moved) && monotonic_ms() < deadline_ms)
            continue;  // more may be queued already
        if (until(subject))
            return true;
        if (!relay_wait(bus, deadline_ms))
            return false;
    }
}

sd_bus_message* session_bus_call(SessionBus* bus, sd_bus_message* call, int64_t deadline_ms)
{
    PendingCall pending = {nullptr, false};
    sd_bus_slot* slot = nullptr;
    uint64_t left = usec_left(deadline_ms);
    if (left == 0 || sd_bus_call_async(bus->sd, &slot, call, call_answered, &pending, left) < 0)
        return nullptr;
    session_bus_wait_until(bus, deadline_ms, call_done, &pending);
    // Unanswered: the slot's release forgets the call, so that a late
    // reply finds no callback pointing here.
    sd_bus_slot_unref(slot);
    return pending.reply;
}

bool session_bus_unique_name(SessionBus* bus, int64_t deadline_ms, const char** unique)
{
    *unique = nullptr;
    return session_bus_wait_until(bus, deadline_ms, ready, bus) &&
        sd_bus_get_unique_name(bus->sd, unique) >= 0 && *unique;
}

int session_bus_first_owned(SessionBus* bus, int64_t deadline_ms, const char* const* names,
                            uint32_t count, char (&owner)[BUS_NAME_ROOM])
{
    owner[0] = '\0';
    PendingCall calls[SESSION_BUS_NAMES_MAX] = {};
    sd_bus_slot* slots[SESSION_BUS_NAMES_MAX] = {};
    if (count > SESSION_BUS_NAMES_MAX)
        count = SESSION_BUS_NAMES_MAX;
    uint64_t left = usec_left(deadline_ms);
    uint32_t sent = 0;
    // All asked at once: one round trip, whichever desktop this is.
    for (; left != 0 && sent < count; sent++) {
        sd_bus_message* call = nullptr;
        bool queued = sd_bus_message_new_method_call(bus->sd, &call, "org.freedesktop.DBus",
                                                     "/org/freedesktop/DBus",
                                                     "org.freedesktop.DBus", "GetNameOwner") >= 0 &&
            sd_bus_message_append(call, "s", names[sent]) >= 0 &&
            sd_bus_call_async(bus->sd, &slots[sent], call, call_answered, &calls[sent], left) >= 0;
        sd_bus_message_unref(call);
        if (!queued)
            break;
    }
    PendingCalls pending = {calls, sent};
    bool answered = sent == count && session_bus_wait_until(bus, deadline_ms, all_done, &pending);
    int first = -1;
    for (uint32_t i = 0; i < sent; i++) {
        const char* unique = nullptr;
        if (answered && first < 0 && calls[i].reply &&
            sd_bus_message_read(calls[i].reply, "s", &unique) > 0 && unique &&
            strlen(unique) < BUS_NAME_ROOM) {
            memcpy(owner, unique, strlen(unique) + 1);
            first = int(i);
        }
        sd_bus_message_unref(calls[i].reply);
        sd_bus_slot_unref(slots[i]);
    }
    return first;
}

bool session_bus_unique_name_valid(const char* text)
{
    const char* end = nullptr;
    return text && strlen(text) < BUS_NAME_ROOM && text[0] == ':' && digits(text + 1, &end) &&
        *end == '.' && digits(end + 1, &end) && *end == '\0';
}
