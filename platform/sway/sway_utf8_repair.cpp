// Stray bytes of a JSON text read as Latin-1, well-formed characters kept.
#include "platform/sway/sway_utf8_repair.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool in(uint8_t byte, uint8_t low, uint8_t high)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 character at bytes[0], or 0 when none
// starts there (the Unicode standard's table of well-formed sequences: no
// stray continuation, overlong form, surrogate, or code past U+10FFFF).
size_t utf8_length(const uint8_t* bytes, size_t left)
{
    uint8_t lead = bytes[0];
    if (lead < 0x80)
        return 1;
    size_t length;
    uint8_t low = 0x80, high = 0xBF;
    if (in(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (in(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (in(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (left < length || !in(bytes[1], low, high))
        return 0;
    for (size_t i = 2; i < length; i++)
        if (!in(bytes[i], 0x80, 0xBF))
            return 0;
    return length;
}

}  // namespace

char* sway_utf8_repair(const char* bytes, size_t length, size_t padding,
                       size_t* repaired_length)
{
    // At most every byte doubles.
    auto* out = static_cast<char*>(malloc(2 * length + padding + 1));
    if (!out)
        return nullptr;
    auto* in_bytes = reinterpret_cast<const uint8_t*>(bytes);
    size_t at = 0;
    size_t i = 0;
    while (i < length) {
        // ASCII runs, the bulk of a JSON text, are copied whole.
        size_t run = i;
        while (run < length && in_bytes[run] < 0x80)
            run++;
        memcpy(out + at, bytes + i, run - i);
        at += run - i;
        i = run;
        if (i == length)
            break;
        size_t character = utf8_length(in_bytes + i, length - i);
        if (character > 0) {
            memcpy(out + at, bytes + i, character);
            at += character;
            i += character;
        } else {
            uint8_t byte = in_bytes[i++];
            out[at++] = char(0xC0 | (byte >> 6));
            out[at++] = char(0x80 | (byte & 0x3F));
        }
    }
    memset(out + at, 0, padding + 1);
    *repaired_length = at;
    return out;
}
