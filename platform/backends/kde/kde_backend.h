// The KDE Plasma desktop backend: KWin's org_kde_plasma_window_management,
// which KWin offers only to programs its .desktop files allow.
#pragma once

#include "platform/backends/desktop_backend.h"

struct WaylandConnection;

// The backend's state on the request's Wayland connection, or nullptr when
// the compositor does not offer this program the protocol; the connection
// is closed after the backend's close. KDE_BACKEND's open is nullptr: the
// Wayland module (platform/backends/wayland/wayland_module.cpp) opens it so.
void* kde_backend_open(WaylandConnection* connection, int64_t deadline_ms);
extern const DesktopBackend KDE_BACKEND;
