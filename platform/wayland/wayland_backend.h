// The Wayland desktop backend: one connection to the compositor that
// WAYLAND_DISPLAY names, whose registry tells which protocol serves the
// request: wlroots' foreign-toplevel management (sway, labwc, river,
// Wayfire, ...) when offered, else KWin's window management.
#pragma once

#include "platform/desktop_backend.h"

extern const DesktopBackend WAYLAND_BACKEND;
