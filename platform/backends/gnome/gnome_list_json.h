// The extension's List as it comes over the bus: JSON text, an array of
// [id, title, pid, minimized, skip-taskbar, type, focused] in
// the shell's order, oldest first. Pure, so that tests feed it texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/backends/gnome/gnome_window_list.h"

// Reads json (length bytes) into *windows, a malloc'ed array of *count
// records that the caller frees. False when the text is not exactly of
// that shape (any other value, a missing or extra field, a number out of
// its field's range, bytes after the array) or memory runs out; nothing is
// left allocated then. Past ENTRY_LIST_MAX windows the rest are read
// and left out.
bool gnome_windows_from_json(const char* json, size_t length, GnomeWindow** windows,
                             uint32_t* count);
