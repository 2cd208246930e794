// The Window List from the announced windows: order, handles, visibility,
// jumpability.
#include "platform/kde/kde_window_list.h"

#include <cstring>

uint32_t kde_list_build(KdeWindow* const* announced, uint32_t count,
                        KdeWindow** listed, SWENTRY* entries)
{
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count; i++) {
        KdeWindow* window = announced[i];
        if (window->unmapped || !window->initial)
            continue;
        SWENTRY entry{};
        entry.hswitch = filled + 1;
        entry.swctl.hwnd = filled + 1;
        entry.swctl.idProcess = window->pid;
        // What the task bar and the Alt+Tab switcher leave out, a switch
        // list does too.
        entry.swctl.fbJump =
            window->states & (KDE_STATE_SKIP_TASKBAR | KDE_STATE_SKIP_SWITCHER)
            ? SWL_NOTJUMPABLE : SWL_JUMPABLE;
        entry.swctl.uchVisibility =
            window->states & KDE_STATE_MINIMIZED ? SWL_INVISIBLE : SWL_VISIBLE;
        memcpy(entry.swctl.szSwtitle, window->title, sizeof entry.swctl.szSwtitle);
        listed[filled] = window;
        entries[filled] = entry;
        filled++;
    }
    return filled;
}
