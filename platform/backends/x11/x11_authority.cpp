// X authority lookup. The file is a sequence of entries, each of a 16-bit
// family and four counted strings (address, display number, authorization
// name, data), all big-endian; it is read through one fixed buffer.
#include "platform/backends/x11/x11_authority.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/shared/posix/deadline_job.h"
#include "platform/shared/posix/monotonic_clock.h"

// One read of the authority file: what its thread is given and gives back.
struct AuthorityCookieRead {
    char path[PATH_MAX];
    AuthorityPeer peer;
    int64_t deadline_ms;
    X11Cookie cookie;
    bool found;
};

namespace {

// The unread part of the file is bytes[at, end); it holds every user's
// cookie that passes through, so it is wiped before the search returns.
struct AuthorityStream {
    int fd;
    int64_t deadline_ms;
    size_t left;  // of AUTHORITY_FILE_MAX, the bytes still to be read
    size_t at;
    size_t end;
    uint8_t bytes[4096];
};

// At least one unread byte in the buffer. false at the end of the stream,
// on a read error, or past the bounds of the search.
bool refill(AuthorityStream* stream)
{
    if (stream->at < stream->end)
        return true;
    for (;;) {
        size_t room = sizeof stream->bytes < stream->left ? sizeof stream->bytes : stream->left;
        if (room == 0 || monotonic_ms() >= stream->deadline_ms)
            return false;
        ssize_t got = read(stream->fd, stream->bytes, room);
        if (got > 0) {
            stream->at = 0;
            stream->end = size_t(got);
            stream->left -= size_t(got);
            return true;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return false;
    }
}

// Consumes length bytes, copied to copy unless it is null.
bool read_bytes(AuthorityStream* stream, size_t length, uint8_t* copy)
{
    for (size_t done = 0; done < length;) {
        if (!refill(stream))
            return false;
        size_t step = stream->end - stream->at;
        if (step > length - done)
            step = length - done;
        if (copy)
            memcpy(copy + done, stream->bytes + stream->at, step);
        stream->at += step;
        done += step;
    }
    return true;
}

bool read_u16(AuthorityStream* stream, uint16_t* value)
{
    uint8_t pair[2];
    if (!read_bytes(stream, 2, pair))
        return false;
    *value = uint16_t(pair[0] << 8 | pair[1]);
    return true;
}

// Consumes a counted string's length and bytes; *same says whether they
// are the expected_length bytes of expected.
bool read_compare(AuthorityStream* stream, const uint8_t* expected,
                  size_t expected_length, bool* same, uint16_t* length)
{
    if (!read_u16(stream, length))
        return false;
    *same = *length == expected_length;
    for (size_t done = 0; done < *length;) {
        if (!refill(stream))
            return false;
        size_t step = stream->end - stream->at;
        if (step > *length - done)
            step = *length - done;
        if (*same && memcmp(stream->bytes + stream->at, expected + done, step) != 0)
            *same = false;
        stream->at += step;
        done += step;
    }
    return true;
}

bool peer_at(uint16_t family, const uint8_t* address, size_t address_length,
             int display_number, AuthorityPeer* peer)
{
    memset(peer, 0, sizeof *peer);
    peer->family = family;
    peer->address_length = uint16_t(address_length);
    memcpy(peer->address, address, address_length);
    snprintf(peer->display, sizeof peer->display, "%d", display_number);
    return true;
}

// libxcb calls the IPv4 loopback address Local, and no other address of
// 127/8: a server on 127.0.0.2 is named by its Internet address.
bool peer_ipv4(const uint8_t* address, int display_number, AuthorityPeer* peer)
{
    static const uint8_t LOOPBACK[4] = {127, 0, 0, 1};
    if (memcmp(address, LOOPBACK, 4) == 0)
        return authority_peer_local(display_number, peer);
    return peer_at(AUTHORITY_INTERNET, address, 4, display_number, peer);
}

// One read of the authority file, on a thread of its own (deadline_job.h):
// its open, its fstat and every read may wait on a file system whose server
// stopped answering. The block holds a cookie, and is wiped before it is
// freed, on whichever side frees it.
using CookieRead = AuthorityCookieRead;

void cookie_read_run(void* block)
{
    auto* read = static_cast<CookieRead*>(block);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; fstat then
    // turns away everything but a regular file.
    int fd;
    do
        fd = open(read->path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;
    struct stat status;
    read->found = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        authority_find_cookie(fd, &read->peer, read->deadline_ms, &read->cookie);
    close(fd);
}

void cookie_read_free(void* block)
{
    explicit_bzero(block, sizeof(CookieRead));
    free(block);
}

}  // namespace

bool authority_peer_local(int display_number, AuthorityPeer* peer)
{
    char host[sizeof peer->address + 1] = {};
    if (gethostname(host, sizeof peer->address) != 0)
        return false;
    return peer_at(AUTHORITY_LOCAL, reinterpret_cast<const uint8_t*>(host),
                   strlen(host), display_number, peer);
}

bool authority_peer_of_socket(int fd, int display_number, AuthorityPeer* peer)
{
    sockaddr_storage name;
    memset(&name, 0, sizeof name);
    socklen_t length = sizeof name;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&name), &length) != 0) {
        // libxcb takes a unix socket whose peer has no name as Local too.
        length = sizeof name;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&name), &length) != 0 ||
            name.ss_family != AF_UNIX)
            return false;
    }
    switch (name.ss_family) {
    case AF_UNIX:
        return authority_peer_local(display_number, peer);
    case AF_INET: {
        sockaddr_in v4;
        memcpy(&v4, &name, sizeof v4);
        return peer_ipv4(reinterpret_cast<const uint8_t*>(&v4.sin_addr),
                         display_number, peer);
    }
    case AF_INET6: {
        sockaddr_in6 v6;
        memcpy(&v6, &name, sizeof v6);
        const uint8_t* address = v6.sin6_addr.s6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
            return peer_ipv4(address + 12, display_number, peer);
        if (IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr))
            return authority_peer_local(display_number, peer);
        return peer_at(AUTHORITY_INTERNET_V6, address, 16, display_number, peer);
    }
    default:
        return false;
    }
}

// libxcb, as Debian builds it, would prefer a matching XDM-AUTHORIZATION-1
// entry anywhere in the file; kova speaks only MIT-MAGIC-COOKIE-1 and so
// takes the entry libxcb takes when the file has no XDM entry for the peer.
bool authority_find_cookie(int fd, const AuthorityPeer* peer, int64_t deadline_ms,
                           X11Cookie* cookie)
{
    *cookie = {};
    if (peer->address_length > sizeof peer->address)
        return false;
    AuthorityStream stream;
    stream.fd = fd;
    stream.deadline_ms = deadline_ms;
    stream.left = AUTHORITY_FILE_MAX;
    stream.at = stream.end = 0;
    const uint8_t* display = reinterpret_cast<const uint8_t*>(peer->display);
    size_t display_length = strnlen(peer->display, sizeof peer->display);
    const uint8_t* name = reinterpret_cast<const uint8_t*>(MIT_MAGIC_COOKIE);
    bool found = false;
    for (;;) {
        uint16_t family = 0, address_length = 0, number_length = 0;
        uint16_t name_length = 0, data_length = 0;
        bool same_address = false, same_display = false, mit = false;
        if (!read_u16(&stream, &family) ||
            !read_compare(&stream, peer->address, peer->address_length,
                          &same_address, &address_length) ||
            !read_compare(&stream, display, display_length, &same_display,
                          &number_length) ||
            !read_compare(&stream, name, sizeof MIT_MAGIC_COOKIE - 1, &mit,
                          &name_length) ||
            !read_u16(&stream, &data_length))
            break;
        bool match = (family == AUTHORITY_WILD ||
                      (family == peer->family && same_address)) &&
            (number_length == 0 || same_display) && mit &&
            data_length <= COOKIE_MAX;
        if (!read_bytes(&stream, data_length, match ? cookie->data : nullptr))
            break;
        if (match) {
            cookie->length = data_length;
            found = true;
            break;
        }
    }
    explicit_bzero(stream.bytes, sizeof stream.bytes);
    if (!found)
        explicit_bzero(cookie, sizeof *cookie);  // part of a cut-off cookie
    return found;
}

void authority_read_begin(const AuthorityPeer* peer, int64_t deadline_ms,
                          AuthorityPending* pending)
{
    *pending = {nullptr, nullptr, AUTHORITY_NONE};
    auto* read = static_cast<CookieRead*>(calloc(1, sizeof(CookieRead)));
    if (!read)
        return;
    const char* named = getenv("XAUTHORITY");
    int length = 0;
    if (named && *named) {
        length = snprintf(read->path, sizeof read->path, "%s", named);
    } else {
        const char* home = getenv("HOME");
        length = home && *home ? snprintf(read->path, sizeof read->path, "%s/.Xauthority", home)
                               : -1;
    }
    if (length < 0 || size_t(length) >= sizeof read->path) {
        free(read);
        return;  // never a cut-off name
    }
    read->peer = *peer;
    read->deadline_ms = deadline_ms;
    pending->thread = deadline_job_start(read->path, {cookie_read_run, cookie_read_free, read});
    if (!pending->thread) {
        cookie_read_free(read);
        pending->refused = AUTHORITY_STALLED;
        return;
    }
    pending->read = read;
}

AuthorityRead authority_read_end(AuthorityPending* pending, int64_t deadline_ms,
                                 X11Cookie* cookie)
{
    *cookie = {};
    if (!pending->thread)
        return pending->refused;
    CookieRead* read = pending->read;
    DeadlineJobThread* thread = pending->thread;
    *pending = {nullptr, nullptr, AUTHORITY_NONE};
    if (deadline_job_wait(thread, deadline_ms) == JOB_ABANDONED)
        return AUTHORITY_STALLED;  // the thread wipes and frees the block
    AuthorityRead outcome = read->found ? AUTHORITY_FOUND : AUTHORITY_NONE;
    if (outcome == AUTHORITY_FOUND)
        *cookie = read->cookie;
    cookie_read_free(read);
    return outcome;
}

AuthorityRead authority_read(const AuthorityPeer* peer, int64_t deadline_ms, X11Cookie* cookie)
{
    AuthorityPending pending;
    authority_read_begin(peer, deadline_ms, &pending);
    return authority_read_end(&pending, deadline_ms, cookie);
}
