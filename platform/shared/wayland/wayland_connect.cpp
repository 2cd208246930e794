// Connecting to the compositor's socket within the request's deadline.
#include "platform/shared/wayland/wayland_connect.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/shared/posix/monotonic_clock.h"

// Builds the compositor's socket address from the environment and connects to it by a deadline.
// wayland_connect lets wayland_socket_path write straight into sun_path, so the two sizes must
// agree. The caller owns the descriptor returned; on -1 none is left open.
static_assert(sizeof(sockaddr_un::sun_path) == WAYLAND_SOCKET_PATH_ROOM);

bool wayland_socket_path(const char* wayland_display, const char* runtime_dir,
                         char (&path)[WAYLAND_SOCKET_PATH_ROOM])
{
    path[0] = '\0';
    if (!wayland_display || wayland_display[0] == '\0')
        return false;
    size_t name_length = strlen(wayland_display);
    if (wayland_display[0] == '/') {
        // Equality fails too, as the NUL needs a byte: at most 107 characters fit in 108.
        if (name_length >= WAYLAND_SOCKET_PATH_ROOM)
            return false;
        memcpy(path, wayland_display, name_length + 1);
        return true;
    }
    if (!runtime_dir || runtime_dir[0] == '\0')
        return false;
    size_t dir_length = strlen(runtime_dir);
    // The 1 is the slash: a directory of 14 characters and a name of 9 make 24, and the NUL a 25th
    // byte.
    if (dir_length + 1 + name_length >= WAYLAND_SOCKET_PATH_ROOM)
        return false;
    memcpy(path, runtime_dir, dir_length);
    path[dir_length] = '/';
    memcpy(path + dir_length + 1, wayland_display, name_length + 1);
    return true;
}

int wayland_connect(int64_t deadline_ms)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!wayland_socket_path(getenv("WAYLAND_DISPLAY"), getenv("XDG_RUNTIME_DIR"),
                         address.sun_path))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // A Unix socket's connect waits while the listener's backlog is full,
    // as long as the send timeout allows; libwayland itself never blocks
    // on a send, so the timeout is cleared again.
    int result = -1;
    // The time left is taken afresh for each try, so interrupted connects cannot stretch the wait;
    // with the deadline already past, no connect is tried and result stays -1.
    for (int64_t left_ms = deadline_ms - monotonic_ms(); left_ms > 0;
         left_ms = deadline_ms - monotonic_ms()) {
        // 2500 ms becomes 2 s and 500000 us. left_ms is above 0 here, which matters because a zero
        // timeout would mean waiting without limit.
        timeval limit{time_t(left_ms / 1000), suseconds_t(left_ms % 1000 * 1000)};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        result = connect(fd, reinterpret_cast<const sockaddr*>(&address),
                         sizeof address);
        // Only an interrupted connect is tried again; a timeout or a refusal ends the loop.
        if (result == 0 || errno != EINTR)
            break;
    }
    timeval none{0, 0};
    if (result != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}
