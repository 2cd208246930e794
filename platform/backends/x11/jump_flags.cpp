// The table of EWMH window types and whether a task switcher offers each.
#include "platform/backends/x11/jump_flags.h"

#include "platform/interface/switch_list.h"

namespace {

struct WindowTypeRow {
    xcb_atom_t xcb_ewmh_connection_t::*atom;
    bool jumpable;
};

// window type                                        offered by a switcher
const WindowTypeRow WINDOW_TYPES[] = {
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_NORMAL,        true},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DIALOG,        true},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_UTILITY,       true},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DESKTOP,       false},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DOCK,          false},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_TOOLBAR,       false},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_MENU,          false},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_SPLASH,        false},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_NOTIFICATION,  false},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DROPDOWN_MENU, true},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_POPUP_MENU,    true},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_TOOLTIP,       true},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_COMBO,         true},
    {&xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DND,           true},
};

bool type_is_jumpable(const xcb_ewmh_connection_t* ewmh, const xcb_atom_t* types,
                      uint32_t type_count)
{
    for (uint32_t i = 0; i < type_count; i++)
        for (const WindowTypeRow& row : WINDOW_TYPES)
            if (types[i] == ewmh->*row.atom)
                return row.jumpable;
    return true;
}

}  // namespace

uint32_t jump_flags(const xcb_ewmh_connection_t* ewmh,
                    const xcb_atom_t* states, uint32_t state_count,
                    const xcb_atom_t* types, uint32_t type_count)
{
    for (uint32_t i = 0; i < state_count; i++)
        if (states[i] == ewmh->_NET_WM_STATE_SKIP_TASKBAR)
            return SWL_NOTJUMPABLE;
    return type_is_jumpable(ewmh, types, type_count) ? SWL_JUMPABLE
                                                     : SWL_NOTJUMPABLE;
}
