// Whether a window is one a task switcher offers, from its EWMH state and
// window type. Pure: the atoms come from an interned xcb_ewmh_connection_t.
#pragma once

#include <cstdint>

#include <xcb/xcb_ewmh.h>

#include "platform/shared/entries/window_kind.h"

// The kind of the first listed type that EWMH defines (others, such as
// KDE's _KDE_NET_WM_WINDOW_TYPE_OVERRIDE, are passed over); a window with
// none is a normal window. Dropdown, popup and combo box menus are menus.
WindowKind ewmh_window_kind(const xcb_ewmh_connection_t* ewmh, const xcb_atom_t* types,
                            uint32_t type_count);

// SWL_JUMPABLE or SWL_NOTJUMPABLE by window_kind_jump, for the window's
// kind and whether it has _NET_WM_STATE_SKIP_TASKBAR. Hidden (minimized)
// windows stay jumpable.
uint32_t jump_flags(const xcb_ewmh_connection_t* ewmh,
                    const xcb_atom_t* states, uint32_t state_count,
                    const xcb_atom_t* types, uint32_t type_count);
