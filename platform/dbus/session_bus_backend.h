// The session bus desktop backend of Wayland sessions: one connection to
// the bus that DBUS_SESSION_BUS_ADDRESS names, whose name owners tell which
// desktop serves the request: KWin (org.kde.KWin) through a KWin script of
// kova's own, else GNOME Shell (org.gnome.Shell) through kova's extension.
#pragma once

#include "platform/desktop_backend.h"

extern const DesktopBackend SESSION_BUS_BACKEND;
