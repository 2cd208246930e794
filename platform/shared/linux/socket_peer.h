// The process at the other end of a Unix socket, as the kernel names it.
#pragma once

#include <cstdint>

// The pid of the process that made the connected Unix socket fd's peer
// (for a listening server, the process that listened: the compositor that
// made its socket), read with SO_PEERCRED. 0 when fd is no such socket or
// that process lies outside this pid namespace's view.
uint32_t socket_peer_pid(int fd);
