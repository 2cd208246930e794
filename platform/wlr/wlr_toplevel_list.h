// The Window List of a wlroots desktop, built from the toplevels that its
// foreign-toplevel manager announced. Pure: no Wayland connection involved,
// so tests feed records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/switch_list.h"

struct zwlr_foreign_toplevel_handle_v1;

// Bits of WlrToplevel.states: 1 << each zwlr_foreign_toplevel_handle_v1.state
// value that the toplevel's last state event held.
constexpr uint32_t WLR_STATE_MAXIMIZED = 1u << 0;
constexpr uint32_t WLR_STATE_MINIMIZED = 1u << 1;
constexpr uint32_t WLR_STATE_ACTIVATED = 1u << 2;
constexpr uint32_t WLR_STATE_FULLSCREEN = 1u << 3;

// What the handle's events said, as its listener wrote them down.
struct WlrToplevel {
    zwlr_foreign_toplevel_handle_v1* handle;
    char title[MAXNAMEL + 4];   // as the Window List shows it
    char app_id[MAXNAMEL + 4];  // decoded as the title is
    uint32_t states;
    bool done;    // a done event came: the details are whole
    bool closed;  // the window is gone; the handle is inert
};

// The state bits of a state event's array (size bytes of uint32_t values in
// host order). Values of 32 and above, which no version of the protocol
// defines, are ignored, as is a partial value at the end.
uint32_t wlr_state_bits(const void* data, size_t size);

// Fills listed and entries (room for count each) in Window List order from
// the toplevels in the order they were announced, and returns how many it
// filled. wlroots up to 0.20.0 announces the newest first; the Window List
// is oldest first. (wlroots 0.20.1 and later, and Hyprland, announce the
// oldest first, and no event or id tells a client which order it is given:
// there the list comes out newest first.) A toplevel that closed or never
// sent done is left out. An entry's handle (hswitch and hwnd) is its place in
// the list counted from 1, and listed[handle - 1] is its toplevel.
uint32_t wlr_list_build(WlrToplevel* const* announced, uint32_t count,
                        WlrToplevel** listed, SWENTRY* entries);
