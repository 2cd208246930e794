// The Window List of GNOME Shell, built from the windows that kova's
// extension lists. Pure: no bus involved, so tests feed records.
#pragma once

#include <cstdint>

#include "platform/interface/switch_list.h"
#include "platform/shared/entries/window_kind.h"

// The kind of a type's name as the extension writes it (mutter's
// MetaWindowType) into *kind. false for a popup, which the Window List
// leaves out: menus that drop down or pop up from another window,
// tooltips, notifications, combo boxes, drag images, override-redirect
// windows, and types this code does not know.
bool gnome_window_kind(const char* type, WindowKind* kind);

// One window of the extension's List.
struct GnomeWindow {
    uint32_t id;                // mutter's stable sequence: Activate's argument
    char title[MAXNAMEL + 4];   // as the Window List shows it
    uint32_t pid;               // 0 when mutter does not know it
    bool minimized;
    bool skip_taskbar;
    bool popup;        // gnome_window_kind refused its type
    WindowKind kind;   // of the others
};

// Fills entries (room for count) in Window List order from the windows in
// the extension's order, oldest first, and returns how many it filled; the
// popups are left out. An entry's handle (hswitch and hwnd) is its place
// in the list counted from 1, and listed[handle - 1] is the index of its
// window in windows.
uint32_t gnome_list_build(const GnomeWindow* windows, uint32_t count,
                          uint32_t* listed, SWENTRY* entries);
