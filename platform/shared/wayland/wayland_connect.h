// The compositor's socket, named by the session's own WAYLAND_DISPLAY and
// nothing else: libwayland's wl_display_connect would take WAYLAND_SOCKET
// first and "wayland-0" when WAYLAND_DISPLAY is unset, and kova never
// reaches a desktop the session does not name.
#pragma once

#include <cstdint>

// sizeof sockaddr_un::sun_path on Linux.
constexpr uint32_t WAYLAND_SOCKET_PATH_ROOM = 108;

// The socket path that WAYLAND_DISPLAY names, as libwayland reads it: an
// absolute path as it is, any other name in XDG_RUNTIME_DIR. false when
// WAYLAND_DISPLAY is unset or empty, when a relative name has no
// XDG_RUNTIME_DIR (unset or empty), or when the path does not fit.
// Either variable may be nullptr.
bool wayland_socket_path(const char* wayland_display, const char* runtime_dir,
                         char (&path)[WAYLAND_SOCKET_PATH_ROOM]);

// A connected socket to that path, or -1 when there is none or connect did
// not succeed by deadline_ms (a compositor that stopped accepting).
int wayland_connect(int64_t deadline_ms);
