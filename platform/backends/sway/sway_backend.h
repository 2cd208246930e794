// The sway desktop backend: sway's IPC socket, native and Xwayland views.
#pragma once

#include "platform/backends/desktop_backend.h"

extern const DesktopBackend SWAY_BACKEND;
