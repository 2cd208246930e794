// The wlroots desktop backend: a Wayland compositor that offers
// wlr-foreign-toplevel-management (sway, labwc, river, Wayfire and others).
#pragma once

#include "platform/desktop_backend.h"

extern const DesktopBackend WLR_BACKEND;
