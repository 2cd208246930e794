// Title decoding: UTF-8 checked character by character, Latin-1 converted,
// and the cut at MAXNAMEL bytes of output on a character boundary.
#include "platform/x11/title_decode.h"

#include <cstring>

namespace {

constexpr uint8_t ESCAPE = 0x1B;

// The title being written; at never exceeds MAXNAMEL.
struct TitleOut {
    char* title;
    uint32_t at;
};

// Appends one whole character, or returns false when it does not fit.
bool put(TitleOut* out, const uint8_t* character, uint32_t length)
{
    if (out->at + length > MAXNAMEL)
        return false;
    memcpy(out->title + out->at, character, length);
    out->at += length;
    return true;
}

bool put_latin1(TitleOut* out, uint8_t byte)
{
    if (byte < 0x80)
        return put(out, &byte, 1);
    const uint8_t pair[2] = {uint8_t(0xC0 | (byte >> 6)),
                             uint8_t(0x80 | (byte & 0x3F))};
    return put(out, pair, 2);
}

bool in(uint8_t byte, uint8_t low, uint8_t high)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 character at bytes[0], or 0 when none
// starts there: a stray continuation byte, a lead byte that cannot start a
// character (C0, C1, F5..FF), or a sequence that is cut short, overlong, a
// surrogate or above U+10FFFF. The second byte's range depends on the lead;
// the ranges are those of the Unicode standard's table of well-formed
// sequences.
uint32_t utf8_length(const uint8_t* bytes, uint32_t left)
{
    uint8_t lead = bytes[0];
    if (lead < 0x80)
        return 1;
    uint32_t length;
    uint8_t low = 0x80, high = 0xBF;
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

void copy_utf8(const uint8_t* bytes, uint32_t length, TitleOut* out)
{
    const void* nul = memchr(bytes, 0, length);
    if (nul)
        length = uint32_t(static_cast<const uint8_t*>(nul) - bytes);
    uint32_t i = 0;
    while (i < length) {
        uint32_t character = utf8_length(bytes + i, length - i);
        if (character == 0) {
            if (!put_latin1(out, bytes[i]))
                return;
            i++;
        } else {
            if (!put(out, bytes + i, character))
                return;
            i += character;
        }
    }
}

void copy_latin1(const uint8_t* bytes, uint32_t length, TitleOut* out)
{
    for (uint32_t i = 0; i < length && bytes[i] != 0 && bytes[i] != ESCAPE;
         i++)
        if (!put_latin1(out, bytes[i]))
            return;
}

}  // namespace

NameProperty name_property_of(uint32_t type, uint8_t format,
                              const uint8_t* bytes, uint32_t length,
                              uint32_t utf8_string_atom,
                              uint32_t compound_text_atom)
{
    NameProperty name{NAME_ABSENT, nullptr, 0};
    if (format != 8)
        return name;
    if (type == utf8_string_atom)
        name.encoding = NAME_UTF8;
    else if (type == STRING_ATOM ||
             (compound_text_atom != 0 && type == compound_text_atom))
        name.encoding = NAME_LATIN1;
    else
        return name;
    name.bytes = bytes;
    name.length = length;
    return name;
}

void title_decode(NameProperty net_wm_name, NameProperty wm_name,
                  char (&title)[MAXNAMEL + 4])
{
    memset(title, 0, sizeof title);
    NameProperty name = net_wm_name;
    if (name.encoding != NAME_UTF8 || name.length == 0 || name.bytes[0] == 0)
        name = wm_name;
    if (!name.bytes)
        return;
    TitleOut out{title, 0};
    if (name.encoding == NAME_UTF8)
        copy_utf8(name.bytes, name.length, &out);
    else if (name.encoding == NAME_LATIN1)
        copy_latin1(name.bytes, name.length, &out);
}
