// The wlroots desktop backend: a Wayland compositor that offers
// wlr-foreign-toplevel-management (sway, labwc, river, Wayfire and others).
#pragma once

#include "platform/backends/desktop_backend.h"

struct WaylandConnection;

// The backend's state on the request's Wayland connection, or nullptr when
// the compositor does not offer this program the protocol; the connection
// is closed after the backend's close. WLR_BACKEND's open is nullptr: the
// Wayland module (platform/backends/wayland/wayland_module.cpp) opens it so.
void* wlr_backend_open(WaylandConnection* connection, int64_t deadline_ms);
extern const DesktopBackend WLR_BACKEND;
