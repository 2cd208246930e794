// What the fuzz targets of JSON readers check texts with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/fuzz/utf8_character.h"

// text is UTF-8 as the standard has it: shortest forms, no surrogates,
// nothing past U+10FFFF.
inline bool valid_utf8(const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0, n = 0; i < length; i += n)
        if ((n = utf8_character(bytes, length, i)) == 0)
            return false;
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
