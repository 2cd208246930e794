// Well-formed UTF-8, one character at a time: what title decoding keeps as
// it stands, every other byte being read as Latin-1.
#pragma once

#include <cstddef>
#include <cstdint>

// The length of the well-formed UTF-8 character at bytes[0] (of left bytes
// there), or 0 when none starts there: a stray continuation byte, a lead
// byte that cannot start a character (C0, C1, F5..FF), or a sequence that
// is cut short, overlong, a surrogate or above U+10FFFF. The ranges are
// those of the Unicode standard's table of well-formed sequences.
uint32_t utf8_character_length(const uint8_t* bytes, size_t left);

// The two bytes of Latin-1 byte (0x80..0xFF) as UTF-8.
inline void latin1_to_utf8(uint8_t byte, uint8_t pair[2])
{
    pair[0] = uint8_t(0xC0 | (byte >> 6));
    pair[1] = uint8_t(0x80 | (byte & 0x3F));
}
