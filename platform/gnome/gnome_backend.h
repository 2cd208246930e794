// The GNOME Shell desktop backend under Wayland: the window list and the
// switch of kova's own GNOME Shell extension, over the session bus. GNOME
// Shell offers no other client either.
#pragma once

#include "platform/desktop_backend.h"

extern const DesktopBackend GNOME_BACKEND;
