// The KDE Plasma desktop backend: KWin's org_kde_plasma_window_management,
// which KWin offers only to programs its .desktop files allow.
#pragma once

#include "platform/backends/served_backend.h"

struct WaylandConnection;

// Served over the request's Wayland connection by the Wayland module
// (platform/backends/wayland/wayland_module.cpp), when the compositor
// offers this program the protocol.
extern const ServedDesktop<WaylandConnection> KDE_DESKTOP;
