// Making a JSON text valid UTF-8 by reading its stray bytes as Latin-1: sway
// passes an Xwayland window's Latin-1 WM_NAME into its JSON as raw bytes,
// and a strict parser rejects the whole document for one such title.
#pragma once

#include <cstddef>

// A new buffer (malloc) holding bytes with each byte that does not start a
// well-formed UTF-8 sequence replaced by its Latin-1 character in UTF-8
// (two bytes), followed by padding zero bytes; *repaired_length is the
// length without the padding. JSON structure is ASCII, so only the bytes
// of strings change. nullptr without memory.
char* sway_utf8_repair(const char* bytes, size_t length, size_t padding,
                       size_t* repaired_length);
