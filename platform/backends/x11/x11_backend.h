// The X11 desktop backend: any EWMH window manager, an ICCCM one, or none.
#pragma once

#include "platform/backends/desktop_backend.h"

extern const DesktopBackend X11_BACKEND;
