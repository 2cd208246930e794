// The wlroots desktop backend: a Wayland compositor that offers
// wlr-foreign-toplevel-management (sway, labwc, river, Wayfire and others).
#pragma once

#include "platform/backends/served_backend.h"

struct WaylandConnection;

// Served over the request's Wayland connection by the Wayland module
// (platform/backends/wayland/wayland_module.cpp), when the compositor
// offers this program the protocol.
extern const ServedDesktop<WaylandConnection> WLR_DESKTOP;
