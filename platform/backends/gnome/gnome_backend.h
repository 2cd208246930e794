// The GNOME Shell desktop backend under Wayland: the window list and the
// switch of kova's own GNOME Shell extension, over the session bus. GNOME
// Shell offers no other client either.
#pragma once

#include "platform/backends/served_backend.h"

struct BusPeer;

// Served over the request's session bus by the session bus module
// (platform/backends/session_bus/session_bus_module.cpp), when
// org.gnome.Shell has an owner.
extern const ServedDesktop<BusPeer> GNOME_DESKTOP;
