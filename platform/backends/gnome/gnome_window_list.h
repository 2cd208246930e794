// The Window List of GNOME Shell, built from the windows that kova's
// extension lists. Pure: no bus involved, so tests feed records.
#pragma once

#include <cstdint>

#include "platform/interface/switch_list.h"

// What the extension names a window's type (mutter's MetaWindowType) for.
enum GnomeWindowKind {
    GNOME_NORMAL,   // "normal"
    GNOME_DIALOG,   // "dialog", "modal-dialog"
    GNOME_MANAGED,  // another managed window: a dock, a utility, ...
    GNOME_POPUP,    // menus, tooltips, notifications, override-redirect
                    // windows, and types this code does not know
};

// The kind of a type's name as the extension writes it.
GnomeWindowKind gnome_window_kind(const char* type);

// One window of the extension's List.
struct GnomeWindow {
    uint32_t id;                // mutter's stable sequence: Activate's argument
    char title[MAXNAMEL + 4];   // as the Window List shows it
    uint32_t pid;               // 0 when mutter does not know it
    bool minimized;
    bool skip_taskbar;
    GnomeWindowKind kind;
};

// Fills entries (room for count) in Window List order from the windows in
// the extension's order, oldest first, and returns how many it filled; the
// popups are left out. An entry's handle (hswitch and hwnd) is its place
// in the list counted from 1, and listed[handle - 1] is the index of its
// window in windows.
uint32_t gnome_list_build(const GnomeWindow* windows, uint32_t count,
                          uint32_t* listed, SWENTRY* entries);
