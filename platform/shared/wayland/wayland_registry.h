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

// A global as the registry's first round trip heard it: its name and the
// version offered; version 0 when it was not offered.
struct WaylandOffer {
    uint32_t name, version;
};

constexpr uint32_t WAYLAND_WANTED_MAX = 8;

struct WaylandConnection {
    wl_display* display;
    wl_registry* registry;
    // The globals the request may bind, by interface name, and the first
    // offer of each: the registry's listener writes here, so keep in place.
    const char* wanted[WAYLAND_WANTED_MAX];
    WaylandOffer offers[WAYLAND_WANTED_MAX];
    uint32_t wanted_count;
    WaylandOffer seat;  // the first wl_seat, which every window list's switch names
};

// Connects (socket and connect bounded by deadline_ms), asks for the
// registry and waits one bounded round trip for its offers of the
// wanted_count globals that wanted names (at most WAYLAND_WANTED_MAX). false, with
// nothing left open, when there is no compositor or it does not answer.
// libwayland's messages never reach stderr: from the first connection on,
// each goes into the report of the request that this thread serves
// (report->desktop_said), until the connection closes.
bool wayland_connection_open(WaylandConnection* connection, const char* const* wanted,
                             uint32_t wanted_count, int64_t deadline_ms, DesktopReport* report);
// The offer of a wanted global; version 0 when it was not offered.
WaylandOffer wayland_offered(const WaylandConnection& connection, const wl_interface* interface);
// Disconnects, dropping every object of the connection with it.
void wayland_connection_close(WaylandConnection* connection);

// Binds the global of offer at the version offered, or at newest_known
// where that is lower, and sets *version to the version bound. nullptr,
// *version 0, when it was not offered or could not be bound.
void* wayland_bind(const WaylandConnection& connection, WaylandOffer offer,
                   const wl_interface* interface, uint32_t newest_known, uint32_t* version);
