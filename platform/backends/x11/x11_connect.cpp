// Opening the display's socket: unix or TCP, the name lookup of a remote
// host and each connect bounded by the deadline.
#include "platform/backends/x11/x11_connect.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

#include "platform/shared/posix/fd_ready.h"
#include "platform/shared/posix/name_lookup.h"

namespace {

constexpr int TCP_PORT_BASE = 6000;

// Waits for a non-blocking connect to finish; true once connected.
bool connect_before(int fd, const sockaddr* address, socklen_t length,
                    int64_t deadline_ms)
{
    if (connect(fd, address, length) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EINTR)
        return false;
    int error = 0;
    socklen_t size = sizeof error;
    return fd_ready_before(fd, POLLOUT, deadline_ms) &&
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

int connect_unix(const char* path, bool abstract, int64_t deadline_ms)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    size_t length = strlen(path);
    size_t offset = abstract ? 1 : 0;  // an abstract name starts with a NUL
    if (length + offset >= sizeof address.sun_path)
        return -1;
    memcpy(address.sun_path + offset, path, length);
    socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + offset + length +
                               (abstract ? 0 : 1));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (!connect_before(fd, reinterpret_cast<sockaddr*>(&address), size,
                        deadline_ms)) {
        close(fd);
        return -1;
    }
    return fd;
}

int connect_local(int display_number, int64_t deadline_ms)
{
    char path[64];
    snprintf(path, sizeof path, "/tmp/.X11-unix/X%d", display_number);
    int fd = connect_unix(path, true, deadline_ms);
    return fd >= 0 ? fd : connect_unix(path, false, deadline_ms);
}

int connect_tcp(const char* host, int display_number, int64_t deadline_ms)
{
    if (display_number < 0 || display_number > 65535 - TCP_PORT_BASE)
        return -1;
    char port[8];
    snprintf(port, sizeof port, "%d", TCP_PORT_BASE + display_number);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
    addrinfo* addresses = name_lookup(host, port, &hints, deadline_ms);
    if (!addresses)
        return -1;
    int fd = -1;
    for (addrinfo* at = addresses; at && fd < 0; at = at->ai_next) {
        fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                    at->ai_protocol);
        if (fd < 0)
            continue;
        if (!connect_before(fd, at->ai_addr, at->ai_addrlen, deadline_ms)) {
            close(fd);
            fd = -1;
            continue;
        }
        // Requests go out as they are flushed, not when a segment fills.
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    freeaddrinfo(addresses);
    return fd;
}

}  // namespace

bool x11_display_parse(X11Display* display)
{
    *display = {};
    char* host = nullptr;
    if (!xcb_parse_display(nullptr, &host, &display->number, &display->screen))
        return false;
    size_t length = strlen(host);
    bool kept = length < sizeof display->host;
    if (kept)
        memcpy(display->host, host, length + 1);
    free(host);
    return kept;
}

bool x11_display_local(const X11Display& display)
{
    return display.host[0] == '\0' || strcmp(display.host, "unix") == 0;
}

int x11_connect_socket(const X11Display& display, int64_t deadline_ms)
{
    if (x11_display_local(display))
        return connect_local(display.number, deadline_ms);
    size_t length = strlen(display.host);
    if (display.host[0] == '[' && display.host[length - 1] == ']') {
        char address[sizeof display.host];  // an IPv6 address in brackets
        memcpy(address, display.host + 1, length - 2);
        address[length - 2] = '\0';
        return connect_tcp(address, display.number, deadline_ms);
    }
    return connect_tcp(display.host, display.number, deadline_ms);
}
