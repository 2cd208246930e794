// The GNOME Shell desktop backend under Wayland: the window list and the
// switch of kova's own GNOME Shell extension, over the session bus. GNOME
// Shell offers no other client either.
#pragma once

#include "platform/backends/desktop_backend.h"

struct SessionBus;

// The backend's state on the request's session bus, where shell owns
// org.gnome.Shell; nullptr when out of memory. The bus is closed after the
// backend's close; report, the request's, outlives it. GNOME_BACKEND's
// open is nullptr: the session bus module
// (platform/backends/session_bus/session_bus_module.cpp) opens it so.
void* gnome_backend_open(SessionBus* bus, const char* shell, int64_t deadline_ms,
                         DesktopReport* report);
extern const DesktopBackend GNOME_BACKEND;
