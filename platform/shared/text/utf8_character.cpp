// The table of well-formed UTF-8 sequences, as code.
#include "platform/shared/text/utf8_character.h"

namespace {

bool in(uint8_t byte, uint8_t low, uint8_t high)
{
    return byte >= low && byte <= high;
}

}  // namespace

uint32_t utf8_character_length(const uint8_t* bytes, size_t left)
{
    uint8_t lead = bytes[0];
    if (lead < 0x80)
        return 1;
    uint32_t length;
    uint8_t low = 0x80, high = 0xBF;  // the second byte's range
    if (in(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (in(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // below: overlong
        else if (lead == 0xED)
            high = 0x9F;  // above: surrogates
    } else if (in(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;  // below: overlong
        else if (lead == 0xF4)
            high = 0x8F;  // above: past U+10FFFF
    } else {
        return 0;
    }
    if (left < length || !in(bytes[1], low, high))
        return 0;
    for (uint32_t i = 2; i < length; i++)
        if (!in(bytes[i], 0x80, 0xBF))
            return 0;
    return length;
}
