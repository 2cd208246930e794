// The Window List of the KDE script route, from what the KWin script
// reported of each window. Pure: no bus involved, so tests feed records.
#pragma once

#include <cstdint>

#include "platform/backends/kwin_script/kwin_script_text.h"
#include "platform/interface/switch_list.h"
#include "platform/shared/entries/window_kind.h"

// Bits of KwinScriptWindow.flags, one per letter of the script's record.
constexpr uint32_t KWIN_SKIP_TASKBAR = 1u << 0;   // t
constexpr uint32_t KWIN_SKIP_SWITCHER = 1u << 1;  // s
constexpr uint32_t KWIN_MINIMIZED = 1u << 2;      // m
constexpr uint32_t KWIN_ACTIVE = 1u << 3;         // a

struct KwinScriptWindow {
    char id[KWIN_WINDOW_ID_ROOM];  // KWin's internalId
    char title[MAXNAMEL + 4];      // as the Window List shows it
    uint32_t pid;                  // 0 when KWin knows none
    WindowKind kind;
    uint32_t flags;
};

// One window from the script's record "ID PID FLAGS" (FLAGS letters of
// the bits above and at most one of the window's kind: n normal, d dialog,
// u utility, b toolbar, e menu, p tooltip, o notification, l splash,
// k dock, w desktop, g drag image, none KIND_OTHER; or "-") and its title
// (UTF-8, as D-Bus strings are). false when the record is malformed: an id
// that kwin_window_id_valid refuses, a pid that is not decimal or does not
// fit, an unknown letter, two kinds, a missing or extra field.
bool kwin_window_parse(const char* record, const char* title, KwinScriptWindow* window);

// The entries, in the script's order (the order KWin made the windows), of
// count windows into entries (room for count); returns how many. An
// entry's handle (hswitch and hwnd) is its place counted from 1, so that
// windows[handle - 1] is its window. Jumpable by window_kind_jump, from
// the kind and whether the window skips the task bar or the switcher;
// minimized windows are invisible.
uint32_t kwin_list_build(const KwinScriptWindow* windows, uint32_t count, SWENTRY* entries);
