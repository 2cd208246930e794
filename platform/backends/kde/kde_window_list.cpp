// How a window's record is listed: process, visibility, jumpability.
#include "platform/backends/kde/kde_window_list.h"

#include <cstring>

namespace {

void entry_of(const KdeWindow& window, SWCNTRL* control)
{
    control->idProcess = window.pid;
    // What the task bar and the Alt+Tab switcher leave out, a switch list
    // does too.
    control->fbJump = window.states & (KDE_STATE_SKIP_TASKBAR | KDE_STATE_SKIP_SWITCHER)
        ? SWL_NOTJUMPABLE : SWL_JUMPABLE;
    control->uchVisibility = window.states & KDE_STATE_MINIMIZED ? SWL_INVISIBLE : SWL_VISIBLE;
    memcpy(control->szSwtitle, window.title, sizeof control->szSwtitle);
}

}  // namespace

const AnnouncedKind<KdeWindow> KDE_WINDOW_KIND = {
    &KdeWindow::initial, &KdeWindow::unmapped, &KdeWindow::states, KDE_STATE_ACTIVE, entry_of,
};
