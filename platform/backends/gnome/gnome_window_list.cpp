// The Window List from the extension's windows: which are left out, what
// is jumpable and visible, and the handles.
#include "platform/backends/gnome/gnome_window_list.h"

#include <cstring>

namespace {

// The types mutter manages as windows of their own; any other is a popup.
const WindowKindName KINDS[] = {
    {"normal", KIND_NORMAL},   {"dialog", KIND_DIALOG},   {"modal-dialog", KIND_DIALOG},
    {"desktop", KIND_DESKTOP}, {"dock", KIND_DOCK},       {"toolbar", KIND_TOOLBAR},
    {"menu", KIND_MENU},       {"utility", KIND_UTILITY}, {"splashscreen", KIND_SPLASH},
};

}  // namespace

bool gnome_window_kind(const char* type, WindowKind* kind)
{
    *kind = window_kind_named(KINDS, sizeof KINDS / sizeof KINDS[0], type, strlen(type),
                              KIND_OTHER);
    return *kind != KIND_OTHER;
}

uint32_t gnome_list_build(const GnomeWindow* windows, uint32_t count,
                          uint32_t* listed, SWENTRY* entries)
{
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count; i++) {
        const GnomeWindow& window = windows[i];
        if (window.popup)
            continue;
        SWENTRY entry{};
        entry.hswitch = filled + 1;
        entry.swctl.hwnd = filled + 1;
        entry.swctl.idProcess = window.pid;
        entry.swctl.fbJump = window_kind_jump(window.kind, window.skip_taskbar);
        entry.swctl.uchVisibility = window.minimized ? SWL_INVISIBLE : SWL_VISIBLE;
        memcpy(entry.swctl.szSwtitle, window.title, sizeof entry.swctl.szSwtitle);
        listed[filled] = i;
        entries[filled] = entry;
        filled++;
    }
    return filled;
}
