// The windows that a KDE Plasma desktop's org_kde_plasma_window_management
// announced, as records, and each one's entry of the Window List. Pure: no
// Wayland connection involved, so tests feed records.
#pragma once

#include <cstdint>

#include "platform/interface/switch_list.h"
#include "platform/shared/wayland/announced_list.h"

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
    bool initial;                   // initial_state came: the details are whole
    bool unmapped;                  // the window is gone; the object is inert
};

// How the announced list (announced_list.h) reads the windows, in the order
// KWin announced them, which is the order they were made in: whole at their
// initial_state, gone once unmapped, focused while active; each listed one
// names its process, is not jumpable when it skips the task bar or the
// switcher, and is invisible when minimized.
extern const AnnouncedKind<KdeWindow> KDE_WINDOW_KIND;
