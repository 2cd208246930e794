// The Window List from the extension's windows: which are left out, what
// is jumpable and visible, and the handles.
#include "platform/backends/gnome/gnome_window_list.h"

#include <cstring>

namespace {

struct KindName {
    const char* type;
    GnomeWindowKind kind;
};

// The types mutter manages as windows of their own; any other is a popup.
const KindName KINDS[] = {
    {"normal", GNOME_NORMAL},       {"dialog", GNOME_DIALOG},
    {"modal-dialog", GNOME_DIALOG}, {"desktop", GNOME_MANAGED},
    {"dock", GNOME_MANAGED},        {"toolbar", GNOME_MANAGED},
    {"menu", GNOME_MANAGED},        {"utility", GNOME_MANAGED},
    {"splashscreen", GNOME_MANAGED},
};

}  // namespace

GnomeWindowKind gnome_window_kind(const char* type)
{
    for (const KindName& name : KINDS)
        if (strcmp(type, name.type) == 0)
            return name.kind;
    return GNOME_POPUP;
}

uint32_t gnome_list_build(const GnomeWindow* windows, uint32_t count,
                          uint32_t* listed, SWENTRY* entries)
{
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count; i++) {
        const GnomeWindow& window = windows[i];
        if (window.kind == GNOME_POPUP)
            continue;
        SWENTRY entry{};
        entry.hswitch = filled + 1;
        entry.swctl.hwnd = filled + 1;
        entry.swctl.idProcess = window.pid;
        // What the shell's Alt+Tab offers: normal windows and dialogs that
        // do not skip the task bar.
        bool offered = (window.kind == GNOME_NORMAL || window.kind == GNOME_DIALOG) &&
            !window.skip_taskbar;
        entry.swctl.fbJump = offered ? SWL_JUMPABLE : SWL_NOTJUMPABLE;
        entry.swctl.uchVisibility = window.minimized ? SWL_INVISIBLE : SWL_VISIBLE;
        memcpy(entry.swctl.szSwtitle, window.title, sizeof entry.swctl.szSwtitle);
        listed[filled] = i;
        entries[filled] = entry;
        filled++;
    }
    return filled;
}
