// The one case-folding rule of kova, shared by both front ends and the core.
#pragma once

#include <cstdint>

// a-z become A-Z; every other byte, 0x80-0xFF included, stays as it is.
inline char upper_case_byte(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
}

inline void upper_case_in_place(char* bytes, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++)
        bytes[i] = upper_case_byte(bytes[i]);
}
