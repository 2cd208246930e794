// A window's title as the Window List shows it, decoded from the bytes of
// its name properties. Pure: no X connection involved, so tests feed bytes.
#pragma once

#include <cstdint>

#include "platform/switch_list.h"

enum NameEncoding {
    NAME_ABSENT,  // no such property, or a type we cannot decode
    NAME_UTF8,    // UTF8_STRING: taken as it is
    NAME_LATIN1,  // STRING, or COMPOUND_TEXT up to its first escape sequence
};

struct NameProperty {
    NameEncoding encoding;
    const uint8_t* bytes;
    uint32_t length;
};

// title receives _NET_WM_NAME when it is present and not empty, else
// WM_NAME, converted to UTF-8, cut to at most MAXNAMEL bytes at a character
// boundary, and always NUL-terminated. An absent name gives "".
void title_decode(NameProperty net_wm_name, NameProperty wm_name,
                  char (&title)[MAXNAMEL + 4]);
