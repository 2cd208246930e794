// The toplevels that a wlroots desktop's foreign-toplevel manager announced,
// as records, and each one's entry of the Window List. Pure: no Wayland
// connection involved, so tests feed records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/interface/switch_list.h"
#include "platform/shared/wayland/announced_list.h"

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
    uint32_t states;
    bool done;    // a done event came: the details are whole
    bool closed;  // the window is gone; the handle is inert
};

// The state bits of a state event's array (size bytes of uint32_t values in
// host order). Values of 32 and above, which no version of the protocol
// defines, are ignored, as is a partial value at the end.
uint32_t wlr_state_bits(const void* data, size_t size);

// How the announced list (announced_list.h) reads the toplevels: whole at
// their done, gone once closed, focused while activated; each listed one is
// jumpable, and invisible when minimized.
extern const AnnouncedKind<WlrToplevel> WLR_TOPLEVEL_KIND;
