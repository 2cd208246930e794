// Whether a window is one a task switcher offers, from its EWMH state and
// window type. Pure: the atoms come from an interned xcb_ewmh_connection_t.
#pragma once

#include <cstdint>

#include <xcb/xcb_ewmh.h>

// SWL_JUMPABLE or SWL_NOTJUMPABLE. Not jumpable: _NET_WM_STATE_SKIP_TASKBAR,
// or a window type of desktop, dock, toolbar, menu, splash or notification.
// The type is the first listed one that EWMH defines; a window with none is
// a normal window. Hidden (minimized) windows stay jumpable.
uint32_t jump_flags(const xcb_ewmh_connection_t* ewmh,
                    const xcb_atom_t* states, uint32_t state_count,
                    const xcb_atom_t* types, uint32_t type_count);
