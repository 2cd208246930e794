// The first steps of every Wayland request: the compositor that
// WAYLAND_DISPLAY names, and the registry's offers that tell which of
// kova's Wayland backends it speaks. One connection serves the request,
// whichever backend takes it: a compositor may pay for each new client
// (KWin hashes the executable of every client it grants), so kova asks once.
#pragma once

#include <cstdint>

#include "platform/interface/desktop_report.h"

struct wl_display;
struct wl_interface;
struct wl_registry;

// The globals kova may bind, as the registry's first round trip heard
// them: a name and the version offered; 0 for what was not offered.
struct WaylandOffers {
    uint32_t toplevel_manager_name, toplevel_manager_version;  // wlr foreign toplevel
    uint32_t seat_name, seat_version;                          // the first wl_seat
    uint32_t plasma_management_name, plasma_management_version;  // KDE window management
};

struct WaylandConnection {
    wl_display* display;
    wl_registry* registry;
    WaylandOffers offers;  // the registry's listener writes here: keep in place
};

// Connects (socket and connect bounded by deadline_ms), asks for the
// registry and waits one bounded round trip for its offers. false, with
// nothing left open, when there is no compositor or it does not answer.
// libwayland's messages never reach stderr: from the first connection on,
// each goes into the report of the request that this thread serves
// (report->compositor_said), until the connection closes.
bool wayland_connection_open(WaylandConnection* connection, int64_t deadline_ms,
                             DesktopReport* report);
// Disconnects, dropping every object of the connection with it.
void wayland_connection_close(WaylandConnection* connection);

// Binds the global that the registry offered as name at offered_version,
// at that version or at newest_known where that is lower, and sets
// *version to the version bound. nullptr, *version 0, when it was not
// offered (offered_version 0) or could not be bound.
void* wayland_bind(const WaylandConnection& connection, uint32_t name,
                   uint32_t offered_version, const wl_interface* interface,
                   uint32_t newest_known, uint32_t* version);
