// Title decoding: UTF-8 checked character by character, Latin-1 converted,
// compound text decoded, and the cut at MAXNAMEL bytes of output on a
// character boundary.
#include "platform/shared/text/title_decode.h"

#include <cstring>

#include "platform/shared/text/compound_text.h"
#include "platform/shared/text/title_out.h"

namespace {

// Copies up to the first NUL, the end of bytes or a full out. Needs bytes non-null, which
// title_decode checks before it picks a copier.
void copy_utf8(const uint8_t* bytes, uint32_t length, TitleOut* out)
{
    const void* nul = memchr(bytes, 0, length);
    if (nul)
        length = uint32_t(static_cast<const uint8_t*>(nul) - bytes);
    // Each step takes at least one byte, so the loop ends: C3 A9 moves i by 2, while E9 before 41
    // moves it by 1 and is written as C3 A9.
    for (uint32_t i = 0; i < length && !out->full;)
        i += title_put_utf8(out, bytes + i, length - i);
}

void copy_latin1(const uint8_t* bytes, uint32_t length, TitleOut* out)
{
    for (uint32_t i = 0; i < length && bytes[i] != 0 && !out->full; i++)
        title_put_latin1(out, bytes[i]);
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
    else if (type == STRING_ATOM)
        name.encoding = NAME_LATIN1;
    else if (compound_text_atom != 0 && type == compound_text_atom)
        name.encoding = NAME_COMPOUND_TEXT;
    else
        return name;
    name.bytes = bytes;
    name.length = length;
    return name;
}

void title_decode(NameProperty net_wm_name, NameProperty wm_name,
                  char (&title)[MAXNAMEL + 4])
{
    // No copier writes a NUL: the zeros left after at most MAXNAMEL bytes end the title.
    memset(title, 0, sizeof title);
    NameProperty name = net_wm_name;
    // The length is tested before bytes[0] is read. A net_wm_name in any encoding but UTF-8 is
    // passed over too.
    if (name.encoding != NAME_UTF8 || name.length == 0 || name.bytes[0] == 0)
        name = wm_name;
    if (!name.bytes)
        return;
    TitleOut out{title, 0, false};
    if (name.encoding == NAME_UTF8)
        copy_utf8(name.bytes, name.length, &out);
    else if (name.encoding == NAME_LATIN1)
        copy_latin1(name.bytes, name.length, &out);
    else if (name.encoding == NAME_COMPOUND_TEXT)
        compound_text_decode(name.bytes, name.length, &out);
}
