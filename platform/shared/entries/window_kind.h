// The kinds of window that desktops tell apart, and the one rule by which
// every backend says whether a task switcher offers a window: each backend
// maps its desktop's own names for them onto these kinds.
#pragma once

#include <cstddef>
#include <cstdint>

enum WindowKind : uint8_t {
    KIND_NORMAL,        // an application's main window; any the desktop does not say
    KIND_DIALOG,        // a dialog, modal or not
    KIND_UTILITY,       // a palette or tool box beside a main window
    KIND_TOOLBAR,       // a torn-off toolbar
    KIND_MENU,          // a torn-off, dropdown, popup or combo box menu
    KIND_TOOLTIP,
    KIND_NOTIFICATION,  // a notification bubble, critical or not
    KIND_SPLASH,        // a start-up splash screen
    KIND_DOCK,          // a panel or dock
    KIND_DESKTOP,       // the desktop's own background window
    KIND_DND,           // the image a drag carries
    KIND_OTHER,         // a kind the desktop names that kova does not know:
                        // an on-screen display, a later desktop's kinds
    KIND_COUNT,
};

// SWL_JUMPABLE or SWL_NOTJUMPABLE: normal windows and dialogs are
// jumpable unless they skip the task bar or the switcher (skipped); no
// window of any other kind is.
uint32_t window_kind_jump(WindowKind kind, bool skipped);

// A desktop's name for a kind, as its table of names gives it.
struct WindowKindName {
    const char* name;
    WindowKind kind;
};

// The kind that names (count of them) give the length bytes at text
// (not NUL-terminated); otherwise for a name not among them.
WindowKind window_kind_named(const WindowKindName* names, size_t count,
                             const char* text, size_t length, WindowKind otherwise);
