// The KDE Plasma script route: a KWin script of kova's own, loaded through
// KWin's D-Bus for each request, for the programs that KWin's window
// management is not offered to (a kova no .desktop file names, libkova2.so
// in an interpreter).
#pragma once

#include "platform/backends/desktop_backend.h"

struct SessionBus;

// The route's state on the request's session bus, where kwin owns
// org.kde.KWin; nullptr when out of memory. The bus is closed after the
// backend's close. KWIN_SCRIPT_BACKEND's open is nullptr: the session bus
// module (platform/backends/session_bus/session_bus_module.cpp) opens it so.
void* kwin_script_backend_open(SessionBus* bus, const char* kwin, int64_t deadline_ms);
extern const DesktopBackend KWIN_SCRIPT_BACKEND;
