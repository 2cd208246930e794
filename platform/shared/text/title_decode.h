// A window's title as the Window List shows it, decoded from the bytes of
// its name properties. Pure: no X connection involved, so tests feed bytes.
#pragma once

#include <cstdint>

#include "platform/interface/switch_list.h"

// The predefined atom STRING of the core protocol (XCB_ATOM_STRING), named
// here so that this header needs no xcb header.
constexpr uint32_t STRING_ATOM = 31;

enum NameEncoding {
    NAME_ABSENT,  // no such property, or a type we cannot decode
    NAME_UTF8,    // UTF8_STRING: well-formed characters taken as they are
    NAME_LATIN1,  // STRING: ISO 8859-1
    NAME_COMPOUND_TEXT,  // COMPOUND_TEXT, as compound_text_decode reads it
};

struct NameProperty {
    NameEncoding encoding;
    const uint8_t* bytes;
    uint32_t length;
};

// The name held by a property reply of this type and format (bytes and
// length being its value). Format 8 only: UTF8_STRING is NAME_UTF8, STRING
// NAME_LATIN1, and COMPOUND_TEXT, when compound_text_atom is not 0,
// NAME_COMPOUND_TEXT; any other reply is NAME_ABSENT with no bytes.
NameProperty name_property_of(uint32_t type, uint8_t format,
                              const uint8_t* bytes, uint32_t length,
                              uint32_t utf8_string_atom,
                              uint32_t compound_text_atom);

// title receives _NET_WM_NAME when it is present and not empty, else
// WM_NAME, as valid UTF-8 of at most MAXNAMEL bytes, always NUL-terminated;
// an absent name gives "". A NUL byte ends a name. In a UTF-8 name each
// well-formed character is copied, and each byte that does not start one is
// taken as a Latin-1 character; a STRING name is Latin-1 throughout, and a
// COMPOUND_TEXT name decoded by compound_text_decode, which takes what it
// cannot decode as Latin-1 too. The cut falls before the first character
// that would not fit, whatever its source.
void title_decode(NameProperty net_wm_name, NameProperty wm_name,
                  char (&title)[MAXNAMEL + 4]);
