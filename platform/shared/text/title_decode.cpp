// Title decoding: UTF-8 checked character by character, Latin-1 converted,
// and the cut at MAXNAMEL bytes of output on a character boundary.
#include "platform/shared/text/title_decode.h"

#include <cstring>

#include "platform/shared/text/utf8_character.h"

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
    uint8_t pair[2];
    latin1_to_utf8(byte, pair);
    return put(out, pair, 2);
}

void copy_utf8(const uint8_t* bytes, uint32_t length, TitleOut* out)
{
    const void* nul = memchr(bytes, 0, length);
    if (nul)
        length = uint32_t(static_cast<const uint8_t*>(nul) - bytes);
    uint32_t i = 0;
    while (i < length) {
        uint32_t character = utf8_character_length(bytes + i, length - i);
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
