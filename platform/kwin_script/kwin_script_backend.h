// The KDE Plasma script route: a KWin script of kova's own, loaded through
// KWin's D-Bus for each request, for the programs that KWin's window
// management is not offered to (a kova no .desktop file names, libkova2.so
// in an interpreter).
#pragma once

#include "platform/desktop_backend.h"

extern const DesktopBackend KWIN_SCRIPT_BACKEND;
