// The set-up handshake on the server's socket, and the hand-over of the
// accepted connection to libxcb.
#include "platform/backends/x11/x11_setup.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/shared/posix/fd_ready.h"

namespace {

// The reply's first byte.
constexpr uint8_t SETUP_FAILED = 0;
constexpr uint8_t SETUP_SUCCESS = 1;
constexpr uint8_t SETUP_AUTHENTICATE = 2;

// Rounds up to a multiple of four: 18 becomes 21 with its two low bits cleared, 20, while 16 stays
// 16.
constexpr size_t padded(size_t length)
{
    return (length + 3) & ~size_t(3);
}

// A non-blocking send may take only part of the bytes, hence the loop. EAGAIN means the socket is
// full: it waits for room until deadline_ms. On false, part of the request may already have gone
// out.
bool send_all(int fd, const uint8_t* bytes, size_t length, int64_t deadline_ms)
{
    size_t sent = 0;
    while (sent < length) {
        ssize_t put = send(fd, bytes + sent, length - sent, MSG_NOSIGNAL);
        if (put > 0)
            sent += size_t(put);
        else if (put < 0 && errno == EINTR)
            continue;
        else if (put == 0 || errno != EAGAIN || !fd_ready_before(fd, POLLOUT, deadline_ms))
            return false;
    }
    return true;
}

// A receive of 0 means the server closed its end, so this fails at once instead of waiting for the
// deadline.
bool read_all(int fd, uint8_t* bytes, size_t length, int64_t deadline_ms)
{
    size_t got = 0;
    while (got < length) {
        ssize_t read = recv(fd, bytes + got, length - got, 0);
        if (read > 0)
            got += size_t(read);
        else if (read < 0 && errno == EINTR)
            continue;
        else if (read == 0 || errno != EAGAIN || !fd_ready_before(fd, POLLIN, deadline_ms))
            return false;
    }
    return true;
}

uint16_t host_u16(const uint8_t* bytes)
{
    uint16_t value;
    memcpy(&value, bytes, sizeof value);  // the request asked for the host's order
    return value;
}

void reason_copy(const uint8_t* text, size_t length, char* reason, size_t room)
{
    // Trimmed before the cut to room, so that padding never takes the place of text.
    while (length > 0 && (text[length - 1] == '\0' || text[length - 1] == '\n' ||
                          text[length - 1] == ' '))
        length--;
    if (room == 0)
        return;
    if (length >= room)
        length = room - 1;
    memcpy(reason, text, length);
    reason[length] = '\0';
}

}  // namespace

bool x11_setup_reason(const uint8_t* bytes, size_t length, char* reason, size_t room)
{
    if (length < SETUP_HEADER)
        return false;
    if (bytes[0] == SETUP_FAILED) {
        size_t text = bytes[1];  // Failed: the reason's length, then it at byte 8
        // The length check above keeps this subtraction from wrapping: in a reply of 16 bytes, a
        // reason said to be 9 long is turned down.
        if (text > length - SETUP_HEADER)
            return false;
        reason_copy(bytes + SETUP_HEADER, text, reason, room);
        return true;
    }
    if (bytes[0] == SETUP_AUTHENTICATE) {
        // Authenticate gives no exact length for its text, so all that follows the header is taken
        // and the padding trimmed off.
        reason_copy(bytes + SETUP_HEADER, length - SETUP_HEADER, reason, room);
        return true;
    }
    return false;
}

X11SetupStatus x11_setup_handshake(int fd, const X11Cookie* cookie, int64_t deadline_ms,
                                   X11SetupReply* reply, char* reason, size_t room)
{
    *reply = {nullptr, 0};
    if (room > 0)
        reason[0] = '\0';
    // The header, then the authorization's name and data, each padded.
    constexpr size_t NAME = sizeof MIT_MAGIC_COOKIE - 1;
    uint8_t request[12 + padded(NAME) + padded(COOKIE_MAX)] = {};
    static const uint16_t ORDER_PROBE = 1;
    bool little = *reinterpret_cast<const uint8_t*>(&ORDER_PROBE) == 1;
    request[0] = little ? 'l' : 'B';
    // Protocol 11.0, the two lengths without their padding, and an unused field: ten bytes that
    // fill request[2] to request[11], in the byte order that request[0] announces.
    uint16_t header[5] = {11, 0, uint16_t(cookie ? NAME : 0),
                          uint16_t(cookie ? cookie->length : 0), 0};
    memcpy(request + 2, header, sizeof header);
    size_t length = 12;
    if (cookie) {
        memcpy(request + length, MIT_MAGIC_COOKIE, NAME);
        length += padded(NAME);
        // The buffer has room for COOKIE_MAX bytes of data, so cookie->length must not exceed
        // that.
        memcpy(request + length, cookie->data, cookie->length);
        length += padded(cookie->length);
    }
    // A failed send does not return here, so that the cookie is wiped from the stack in that case
    // too.
    bool sent = send_all(fd, request, length, deadline_ms);
    explicit_bzero(request, sizeof request);

    uint8_t head[SETUP_HEADER];
    if (!sent || !read_all(fd, head, sizeof head, deadline_ms))
        return SETUP_BROKEN;
    // The header's last field counts the 4-byte words after it: 100 gives 8 + 400 = 408 bytes.
    size_t total = SETUP_HEADER + size_t(host_u16(head + 6)) * 4;
    auto* bytes = static_cast<uint8_t*>(malloc(total));
    if (!bytes)
        return SETUP_BROKEN;
    memcpy(bytes, head, sizeof head);
    if (!read_all(fd, bytes + SETUP_HEADER, total - SETUP_HEADER, deadline_ms)) {
        free(bytes);
        return SETUP_BROKEN;
    }
    if (bytes[0] == SETUP_SUCCESS) {
        *reply = {bytes, total};
        return SETUP_ACCEPTED;
    }
    // An unknown first byte, or a reason that runs past the reply, still counts as a refusal, with
    // an empty reason.
    if (!x11_setup_reason(bytes, total, reason, room) && room > 0)
        reason[0] = '\0';
    free(bytes);
    return SETUP_REFUSED;
}

bool x11_setup_pair(int pair[2])
{
    // Non-blocking, so that the watchdog's thread waits in poll, where its wake-up and deadline
    // reach it, and not in recv or send.
    return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) == 0;
}

// The reply is given before xcb_connect_to_fd, which blocks until it has read one: the watchdog
// ends the feed if libxcb's request is in and no reply was given.
xcb_connection_t* x11_setup_hand_over(int fd, int xcb_end, X11SetupReply* reply,
                                      X11Watchdog* watchdog)
{
    x11_watchdog_feed(watchdog, reply->bytes, reply->length);
    *reply = {nullptr, 0};
    // No authorization: what libxcb sends goes no further than the pair.
    xcb_connection_t* connection = xcb_connect_to_fd(xcb_end, nullptr);
    int own = xcb_get_file_descriptor(connection);
    // libxcb keeps its descriptor's number: the server's socket takes it,
    // close-on-exec, non-blocking as x11_connect_socket opened it and as
    // libxcb sets its own. dup3 closes the pair's end in the same step.
    if (xcb_connection_has_error(connection) || own < 0 ||
        dup3(fd, own, O_CLOEXEC) < 0) {
        // This closes libxcb's descriptor only; fd is a separate one, still open whichever test
        // failed.
        xcb_disconnect(connection);
        close(fd);
        return nullptr;
    }
    close(fd);
    return connection;
}
