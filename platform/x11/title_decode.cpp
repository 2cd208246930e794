// Title decoding: Latin-1 to UTF-8 and cutting at a character boundary.
#include "platform/x11/title_decode.h"

#include <cstring>

namespace {

constexpr uint8_t ESCAPE = 0x1B;

bool is_continuation(uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// Copies at most MAXNAMEL bytes, never ending inside a character. Bytes that
// are not UTF-8 at all are cut at MAXNAMEL rather than dropped.
void copy_utf8(const uint8_t* bytes, uint32_t length, char* title)
{
    const void* nul = memchr(bytes, 0, length);
    if (nul)
        length = uint32_t(static_cast<const uint8_t*>(nul) - bytes);
    uint32_t cut = length;
    if (length > MAXNAMEL) {
        cut = MAXNAMEL;
        // A UTF-8 character has at most three continuation bytes.
        for (uint32_t back = 0; back < 3 && is_continuation(bytes[cut]); back++)
            cut--;
        if (is_continuation(bytes[cut]))
            cut = MAXNAMEL;
    }
    memcpy(title, bytes, cut);
}

void copy_latin1(const uint8_t* bytes, uint32_t length, char* title)
{
    uint32_t at = 0;
    for (uint32_t i = 0; i < length && bytes[i] != 0 && bytes[i] != ESCAPE;
         i++) {
        uint8_t byte = bytes[i];
        if (byte < 0x80) {
            if (at + 1 > MAXNAMEL)
                break;
            title[at++] = char(byte);
        } else {
            if (at + 2 > MAXNAMEL)
                break;
            title[at++] = char(0xC0 | (byte >> 6));
            title[at++] = char(0x80 | (byte & 0x3F));
        }
    }
}

}  // namespace

void title_decode(NameProperty net_wm_name, NameProperty wm_name,
                  char (&title)[MAXNAMEL + 4])
{
    memset(title, 0, sizeof title);
    NameProperty name = net_wm_name;
    if (name.encoding != NAME_UTF8 || name.length == 0 || name.bytes[0] == 0)
        name = wm_name;
    if (!name.bytes)
        return;
    if (name.encoding == NAME_UTF8)
        copy_utf8(name.bytes, name.length, title);
    else if (name.encoding == NAME_LATIN1)
        copy_latin1(name.bytes, name.length, title);
}
