// sway IPC framing and the socket's sends and receives, each wait a poll
// against the deadline.
#include "platform/backends/sway/sway_ipc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/shared/posix/fd_ready.h"
#include "platform/shared/posix/monotonic_clock.h"

namespace {

// Frames messages for sway's socket and moves them with non-blocking sends and receives. A request
// goes out through sway_ipc_send in one buffer; its reply comes back through
// sway_ipc_await_header, which drops events on the way, and then the payload is read. The stream
// has no other marks than the headers, so each payload must be read to its end before the next
// header is asked for. All steps of one exchange share one absolute deadline, and a false return
// can leave the stream in the middle of a message.
constexpr char MAGIC[SWAY_IPC_MAGIC_SIZE + 1] = "i3-ipc";

bool write_all(int fd, const uint8_t* bytes, size_t length, int64_t deadline_ms)
{
    size_t done = 0;
    while (done < length) {
        // Sends first and polls only when the socket is full. A send may take part of the bytes,
        // so done marks where the next one starts.
        ssize_t wrote = send(fd, bytes + done, length - done, MSG_NOSIGNAL);
        if (wrote > 0) {
            done += size_t(wrote);
        } else if (wrote < 0 && errno == EINTR) {
            continue;
        } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!fd_ready_before(fd, POLLOUT, deadline_ms))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The deadline is looked at after every chunk too: a peer that keeps the
// socket full (a stream of events) would otherwise never let a wait see it.
bool read_all(int fd, void* to, size_t length, int64_t deadline_ms)
{
    auto* bytes = static_cast<uint8_t*>(to);
    size_t done = 0;
    while (done < length) {
        ssize_t got = recv(fd, bytes + done, length - done, 0);
        if (got > 0) {
            done += size_t(got);
            // This also fails the chunk that completes the read, if it came too late. A length of
            // 0 never enters the loop and succeeds without a look at the clock.
            if (monotonic_ms() >= deadline_ms)
                return false;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!fd_ready_before(fd, POLLIN, deadline_ms))
                return false;
        } else {
            return false;  // closed, or broken
        }
    }
    return true;
}

// Reads length payload bytes and forgets them, a chunk at a time.
bool pass_over(int fd, uint32_t length, int64_t deadline_ms)
{
    char chunk[4096];
    while (length > 0) {
        // 10000 bytes go as 4096, 4096 and 1808; asking for more than is left would eat into the
        // next header.
        uint32_t part = length < sizeof chunk ? length : uint32_t(sizeof chunk);
        if (!read_all(fd, chunk, part, deadline_ms))
            return false;
        length -= part;
    }
    return true;
}

// The first buffer's size: the small replies all fit in it.
constexpr size_t FIRST_ROOM = 4096;

// Room for length payload bytes (length is at most SWAY_IPC_WHOLE_CAP).
bool reserve(SwayReply* reply, uint32_t length)
{
    // The test of bytes makes even a length of 0 allocate on first use, so a received reply has a
    // buffer.
    if (reply->bytes && length <= reply->capacity)
        return true;
    // Doubling keeps reallocations few: from 4096, a length of 5000 gives 8192, and one of 20000
    // gives 20000. The cap below can cut the doubling but not the length, as callers check that
    // first.
    size_t grown = reply->capacity * 2;
    if (grown < length)
        grown = length;
    if (grown < FIRST_ROOM)
        grown = FIRST_ROOM;
    if (grown > SWAY_IPC_WHOLE_CAP)
        grown = SWAY_IPC_WHOLE_CAP;
    auto* bytes = static_cast<char*>(realloc(reply->bytes, grown));
    // After a failed realloc the old buffer is still reply's, for the caller to free.
    if (!bytes)
        return false;
    reply->bytes = bytes;
    reply->capacity = grown;
    return true;
}

}  // namespace

void sway_ipc_header_encode(uint32_t type, uint32_t length,
                            uint8_t (&header)[SWAY_IPC_HEADER_SIZE])
{
    memcpy(header, MAGIC, SWAY_IPC_MAGIC_SIZE);
    // The fields start at byte 6, not aligned for a uint32_t, hence memcpy.
    memcpy(header + SWAY_IPC_MAGIC_SIZE, &length, 4);
    memcpy(header + SWAY_IPC_MAGIC_SIZE + 4, &type, 4);
}

SwayHeaderCheck sway_ipc_header_decode(const uint8_t (&header)[SWAY_IPC_HEADER_SIZE],
                                       uint32_t* type, uint32_t* length)
{
    if (memcmp(header, MAGIC, SWAY_IPC_MAGIC_SIZE) != 0)
        return SWAY_HEADER_BAD_MAGIC;
    // Both values are set even when the result is SWAY_HEADER_TOO_LONG; a bad magic leaves them
    // untouched.
    memcpy(length, header + SWAY_IPC_MAGIC_SIZE, 4);
    memcpy(type, header + SWAY_IPC_MAGIC_SIZE + 4, 4);
    return *length > SWAY_IPC_REPLY_CAP ? SWAY_HEADER_TOO_LONG : SWAY_HEADER_OK;
}

int sway_ipc_connect(const char* path, int64_t deadline_ms)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t length = strlen(path);
    // A path that fills sun_path is refused, so the zeroed address keeps a NUL after it.
    if (length == 0 || length >= sizeof address.sun_path)
        return -1;
    memcpy(address.sun_path, path, length);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A unix socket's connect does not finish later in the background: a
    // full backlog fails a non-blocking one at once. A blocking connect
    // waits for room, bounded by the send time-out.
    bool connected = false;
    for (;;) {
        // Worked out anew after each interrupted connect. Zero must not reach the option, where it
        // means no time-out; 2500 ms left becomes 2 s and 500000 us.
        int64_t left = deadline_ms - monotonic_ms();
        if (left <= 0)
            break;
        timeval timeout{time_t(left / 1000), suseconds_t(left % 1000 * 1000)};
        if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0)
            break;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address),
                    socklen_t(sizeof address)) == 0) {
            connected = true;
            break;
        }
        if (errno != EINTR)
            break;
    }
    // A failed connect gives -1 here and shares the close below. Non-blocking mode comes only now,
    // since connect had to block, and the later reads and writes need EAGAIN to reach their poll.
    int flags = connected ? fcntl(fd, F_GETFL) : -1;
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool sway_ipc_send(int fd, uint32_t type, const char* payload, uint32_t length,
                   int64_t deadline_ms)
{
    // Keeps the payload within the fixed message buffer below.
    if (length > SWAY_IPC_PAYLOAD_MAX)
        return false;
    // One write for the whole message.
    uint8_t message[SWAY_IPC_HEADER_SIZE + SWAY_IPC_PAYLOAD_MAX];
    uint8_t header[SWAY_IPC_HEADER_SIZE];
    sway_ipc_header_encode(type, length, header);
    memcpy(message, header, sizeof header);
    if (length > 0)
        memcpy(message + sizeof header, payload, length);
    return write_all(fd, message, sizeof header + length, deadline_ms);
}

bool sway_ipc_receive_header(int fd, uint32_t* type, uint32_t* length, int64_t deadline_ms)
{
    uint8_t header[SWAY_IPC_HEADER_SIZE];
    return read_all(fd, header, sizeof header, deadline_ms) &&
        sway_ipc_header_decode(header, type, length) == SWAY_HEADER_OK;
}

bool sway_ipc_read_payload(int fd, char* to, uint32_t length, int64_t deadline_ms)
{
    return read_all(fd, to, length, deadline_ms);
}

bool sway_ipc_receive(int fd, SwayReply* reply, int64_t deadline_ms)
{
    uint32_t type = 0;
    uint32_t length = 0;
    if (!sway_ipc_receive_header(fd, &type, &length, deadline_ms))
        return false;
    // Only an event may be too long to keep; a reply of that size fails before its payload is
    // read.
    bool kept = length <= SWAY_IPC_WHOLE_CAP;
    if (!kept && (type & SWAY_EVENT_BIT) == 0)
        return false;
    // A passed-over event still reserves, so that bytes is not null beside its length of 0.
    if (kept ? !reserve(reply, length) || !read_all(fd, reply->bytes, length, deadline_ms)
             : !reserve(reply, 0) || !pass_over(fd, length, deadline_ms))
        return false;
    reply->length = kept ? length : 0;
    reply->type = type;
    return true;
}

bool sway_ipc_await_header(int fd, uint32_t type, uint32_t* length, int64_t deadline_ms)
{
    for (;;) {
        uint32_t got = 0;
        if (!sway_ipc_receive_header(fd, &got, length, deadline_ms))
            return false;
        // The first message that is not an event decides; one of another type fails with its
        // payload unread.
        if ((got & SWAY_EVENT_BIT) == 0)
            return got == type;
        if (!pass_over(fd, *length, deadline_ms))
            return false;
    }
}

bool sway_ipc_await_reply(int fd, uint32_t type, SwayReply* reply,
                          int64_t deadline_ms)
{
    uint32_t length = 0;
    // The order matters: reserve stops growing at the cap, so a longer length must be refused
    // before it, or the read would overrun the buffer.
    if (!sway_ipc_await_header(fd, type, &length, deadline_ms) ||
        length > SWAY_IPC_WHOLE_CAP || !reserve(reply, length) ||
        !read_all(fd, reply->bytes, length, deadline_ms))
        return false;
    reply->length = length;
    reply->type = type;
    return true;
}

bool sway_ipc_request(int fd, uint32_t type, const char* payload,
                      SwayReply* reply, int64_t deadline_ms)
{
    // The payload goes without its NUL, and an empty one sends the header alone. Nothing is
    // awaited if the send fails.
    return sway_ipc_send(fd, type, payload, uint32_t(strlen(payload)), deadline_ms) &&
        sway_ipc_await_reply(fd, type, reply, deadline_ms);
}
