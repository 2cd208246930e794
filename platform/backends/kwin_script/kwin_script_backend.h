// The KDE Plasma script route: a KWin script of kova's own, loaded through
// KWin's D-Bus for each request, for the programs that KWin's window
// management is not offered to (a kova no .desktop file names, libkova2.so
// in an interpreter).
#pragma once

#include "platform/backends/served_backend.h"

struct BusPeer;

// Served over the request's session bus by the session bus module
// (platform/backends/session_bus/session_bus_module.cpp), when org.kde.KWin
// has an owner.
extern const ServedDesktop<BusPeer> KWIN_SCRIPT_DESKTOP;
