// The Window List of a KDE Plasma desktop, built from the windows that
// org_kde_plasma_window_management announced. Pure: no Wayland connection
// involved, so tests feed records.
#pragma once

#include <cstdint>

#include "platform/switch_list.h"

struct org_kde_plasma_window;

// Bits of KdeWindow.states, as org_kde_plasma_window_management.state has them.
constexpr uint32_t KDE_STATE_ACTIVE = 1u << 0;
constexpr uint32_t KDE_STATE_MINIMIZED = 1u << 1;
constexpr uint32_t KDE_STATE_SKIP_TASKBAR = 1u << 12;
constexpr uint32_t KDE_STATE_SKIP_SWITCHER = 1u << 18;

// KWin's uuids are "{8-4-4-4-12}": 38 bytes; longer ones are not asked for.
constexpr uint32_t KDE_UUID_ROOM = 64;

// What a window's events said, as its listener wrote them down.
struct KdeWindow {
    org_kde_plasma_window* window;  // nullptr: never asked for
    uint32_t internal_id;           // the deprecated id of the announcement
    char uuid[KDE_UUID_ROOM];       // "" when announced by id alone
    char title[MAXNAMEL + 4];       // as the Window List shows it
    uint32_t pid;                   // 0 until KWin names it
    uint32_t states;
    uint32_t desktops;  // virtual desktops entered and not left
    bool initial;       // initial_state came: the details are whole
    bool unmapped;      // the window is gone; the object is inert
};

// Fills listed and entries (room for count each) in Window List order from
// the windows in the order KWin announced them, which is the order they
// were made in, and returns how many it filled. A window that is gone or
// never sent initial_state is left out. An entry's handle (hswitch and
// hwnd) is its place in the list counted from 1, and listed[handle - 1] is
// its window.
uint32_t kde_list_build(KdeWindow* const* announced, uint32_t count,
                        KdeWindow** listed, SWENTRY* entries);
