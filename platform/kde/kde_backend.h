// The KDE Plasma desktop backend: KWin's org_kde_plasma_window_management,
// which KWin offers only to programs its .desktop files allow.
#pragma once

#include "platform/desktop_backend.h"

extern const DesktopBackend KDE_BACKEND;
