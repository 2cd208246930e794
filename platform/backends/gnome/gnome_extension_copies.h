// The copies of kova's GNOME Shell extension that kova-list's advice
// names: this kova's own (the build tree's beside a kova-list run from
// there, else the one its install put under the datadir), the user's
// extension folder, and the copy the shell finds first.
#pragma once

#include <limits.h>

extern const char GNOME_EXTENSION_UUID[];

// This kova's own copy, for the kova-list whose executable is program.
void gnome_own_copy(const char* program, char (&path)[PATH_MAX]);

// The user's extension folder: XDG_DATA_HOME (else ~/.local/share) with
// gnome-shell/extensions; "" without HOME.
void gnome_user_folder(char (&path)[PATH_MAX]);

// The first copy of the extension (a folder with its metadata.json) in
// the folders where the shell looks for extensions as it starts: true,
// with its path.
bool gnome_copy_found(char (&path)[PATH_MAX]);

// Whether both folders hold the same extension.js.
bool gnome_same_copy(const char* one, const char* other);
