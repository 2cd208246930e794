// The XDG data folders, in the order that KWin and GNOME Shell search
// them for .desktop files and extensions.
#pragma once

#include <limits.h>

#include <cstdint>

// Folder i: 0 is XDG_DATA_HOME (else $HOME/.local/share), then each folder
// of XDG_DATA_DIRS (else /usr/local/share and /usr/share). false past the
// last; true with an empty folder for one that cannot be named (no HOME, or
// too long), which the caller passes over.
bool data_folder(uint32_t i, char (&folder)[PATH_MAX]);

// folder, "/" and name into path; false when it does not fit.
bool path_join(char (&path)[PATH_MAX], const char* folder, const char* name);
