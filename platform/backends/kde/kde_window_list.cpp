// How a window's record is listed: process, visibility, jumpability.
#include "platform/backends/kde/kde_window_list.h"

#include <cstring>

#include "platform/shared/entries/window_kind.h"

namespace {

void entry_of(const KdeWindow& window, SWCNTRL* control)
{
    control->idProcess = window.pid;
    // Plasma's window management names no kind: each window is a normal
    // one, left out of a switch list as of the task bar and the switcher.
    control->fbJump = window_kind_jump(
        KIND_NORMAL, (window.states & (KDE_STATE_SKIP_TASKBAR | KDE_STATE_SKIP_SWITCHER)) != 0);
    control->uchVisibility = window.states & KDE_STATE_MINIMIZED ? SWL_INVISIBLE : SWL_VISIBLE;
    memcpy(control->szSwtitle, window.title, sizeof control->szSwtitle);
}

}  // namespace

const AnnouncedKind<KdeWindow> KDE_WINDOW_KIND = {
    &KdeWindow::initial, &KdeWindow::unmapped, &KdeWindow::states, KDE_STATE_ACTIVE, entry_of,
};
