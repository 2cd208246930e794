// What the fuzz targets of JSON readers check texts with.
#pragma once

#include <cstddef>
#include <cstdint>

// text is UTF-8 as the standard has it: shortest forms, no surrogates,
// nothing past U+10FFFF.
inline bool valid_utf8(const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < length;) {
        uint8_t lead = bytes[i];
        size_t n = lead < 0x80 ? 1
            : (lead >> 5) == 0x6 ? 2
            : (lead >> 4) == 0xE ? 3
            : (lead >> 3) == 0x1E ? 4
                                  : 0;
        if (n == 0 || i + n > length)
            return false;
        uint32_t code = n == 1 ? lead : lead & (0x7F >> n);
        for (size_t k = 1; k < n; k++) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        size_t minimal = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (n != minimal || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

// Blanks between JSON tokens as yajl's lexer takes them: JSON's four, and
// also form feed and vertical tab.
inline bool json_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The first byte of json that is no blank, or size.
inline size_t first_token(const char* json, size_t size)
{
    size_t first = 0;
    while (first < size && json_blank(json[first]))
        first++;
    return first;
}
