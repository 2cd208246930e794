// SO_PEERCRED on a Unix socket.
#include "platform/shared/linux/socket_peer.h"

#include <sys/socket.h>

uint32_t socket_peer_pid(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer ||
        peer.pid <= 0)
        return 0;
    return uint32_t(peer.pid);
}
