/*
 * Holds the two texts with which wayland_open explains a failure of its own. The first is reported
 * when no connection to the compositor opens, the second when one opens but the registry offers no
 * global that DESKTOPS lists. The second spells those globals out by hand, so a desktop added to
 * that table needs its name added here too.
 */
#include "platform/backends/wayland/wayland_texts.h"

const StepText WAYLAND_UNREACHABLE = {
    "kova-list: no compositor answers at WAYLAND_DISPLAY={WAYLAND_DISPLAY} (a socket in\n"
    "XDG_RUNTIME_DIR={XDG_RUNTIME_DIR}, or a full path), and no other route serves the\n"
    "session.\n"
    "  Check WAYLAND_DISPLAY and XDG_RUNTIME_DIR: they name your session's compositor.\n",
    false,
};

// KWin to a program that no .desktop file names, mutter, weston.
const StepText WAYLAND_NO_WINDOW_LIST = {
    "kova-list: the compositor at WAYLAND_DISPLAY={WAYLAND_DISPLAY} offers kova no window\n"
    "list: neither zwlr_foreign_toplevel_manager_v1 (wlroots) nor\n"
    "org_kde_plasma_window_management (KDE), and neither KWin nor GNOME Shell answers\n"
    "on the session bus (DBUS_SESSION_BUS_ADDRESS={DBUS_SESSION_BUS_ADDRESS}).\n"
    "  kova serves sway and the other wlroots compositors, KDE Plasma and GNOME Shell\n"
    "  under Wayland, and every X11 desktop. On KDE Plasma, KWin offers its window\n"
    "  management only to a program that a .desktop file names, and its script\n"
    "  route needs the session bus.\n",
    false,
};
