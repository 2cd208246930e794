// The first steps of every Wayland backend's request: the compositor that
// WAYLAND_DISPLAY names, and its registry's offers.
#pragma once

#include <cstdint>

struct wl_display;
struct wl_registry;
struct wl_registry_listener;

// Connects (socket and connect bounded by deadline_ms), asks for the
// registry with listener and data, and waits one bounded round trip for its
// offers. On false *display and *registry hold whatever was made (nullptr
// for what was not), for the caller's close to release.
bool wayland_open_registry(int64_t deadline_ms, const wl_registry_listener* listener,
                           void* data, wl_display** display, wl_registry** registry);
