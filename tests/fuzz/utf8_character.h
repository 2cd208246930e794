// UTF-8 as the standard has it, for the fuzz targets' checks of texts.
#pragma once

#include <cstddef>
#include <cstdint>

// The length of the well-formed UTF-8 character at bytes[at] (of length
// bytes in all): complete, of minimal length, no surrogate, at most
// U+10FFFF. 0 when there is none.
inline size_t utf8_character(const uint8_t* bytes, size_t length, size_t at)
{
    uint8_t lead = bytes[at];
    size_t n = lead < 0x80 ? 1
        : (lead >> 5) == 0x6 ? 2
        : (lead >> 4) == 0xE ? 3
        : (lead >> 3) == 0x1E ? 4
                              : 0;
    if (n == 0 || at + n > length)
        return 0;
    uint32_t code = n == 1 ? lead : lead & (0x7F >> n);
    for (size_t k = 1; k < n; k++) {
        if ((bytes[at + k] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (bytes[at + k] & 0x3F);
    }
    size_t minimal = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (n != minimal || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return n;
}
