// The .desktop file that grants a program KWin's window management, looked
// for as KWin finds such files: in applications/ of each XDG data folder.
// KWin offers org_kde_plasma_window_management only to a program one of
// them names, by the path of its executable.
#pragma once

#include <limits.h>

// The first file under applications/ of a data folder (and its folders, a
// few levels down) whose first Exec= names program, the same file after
// links, and whose X-KDE-Wayland-Interfaces= lists
// org_kde_plasma_window_management: true, with its path in found.
bool kwin_grant_find(const char* program, char (&found)[PATH_MAX]);
