// The EWMH window types as the window kinds of platform/shared/entries, and a
// window's jumpability from its type and state by their one rule.
#include "platform/backends/x11/jump_flags.h"

#include "platform/shared/entries/window_kind.h"

namespace {

// Ties an EWMH type to a kind through a member pointer, because an atom's number is given out by
// the X server and is known only once interned.
struct WindowTypeRow {
    xcb_atom_t xcb_ewmh_connection_t::*atom;
    WindowKind kind;
};

// A type matches only if its atom was interned, so each row here needs its row in EWMH_ATOMS
// (x11_atoms.cpp) as well.
const WindowTypeRow WINDOW_TYPES[] = {
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_NORMAL,        KIND_NORMAL},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DIALOG,        KIND_DIALOG},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_UTILITY,       KIND_UTILITY},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_TOOLBAR,       KIND_TOOLBAR},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_MENU,          KIND_MENU},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DROPDOWN_MENU, KIND_MENU},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_POPUP_MENU,    KIND_MENU},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_COMBO,         KIND_MENU},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_TOOLTIP,       KIND_TOOLTIP},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_NOTIFICATION,  KIND_NOTIFICATION},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_SPLASH,        KIND_SPLASH},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DOCK,          KIND_DOCK},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DESKTOP,       KIND_DESKTOP},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DND,           KIND_DND},
};

}  // namespace

WindowKind ewmh_window_kind(const xcb_ewmh_connection_t* ewmh, const xcb_atom_t* types,
                            uint32_t type_count)
{
    // The window's own order decides, not the table's: an unknown type, then DOCK, then NORMAL
    // gives KIND_DOCK. With the loops swapped, NORMAL would win as the table's first row.
    for (uint32_t i = 0; i < type_count; i++)
        for (const WindowTypeRow& row : WINDOW_TYPES)
            if (types[i] == ewmh->*row.atom)
                return row.kind;
    // Also the answer for an empty list, where types is never read.
    return KIND_NORMAL;
}

uint32_t jump_flags(const xcb_ewmh_connection_t* ewmh,
                    const xcb_atom_t* states, uint32_t state_count,
                    const xcb_atom_t* types, uint32_t type_count)
{
    bool skipped = false;
    // Only this one state counts; an empty list leaves the window unskipped.
    for (uint32_t i = 0; i < state_count; i++)
        skipped = skipped || states[i] == ewmh->_NET_WM_STATE_SKIP_TASKBAR;
    return window_kind_jump(ewmh_window_kind(ewmh, types, type_count), skipped);
}
