// Stray bytes of a JSON text read as Latin-1, well-formed characters kept.
#include "platform/sway/sway_utf8_repair.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/text/utf8_character.h"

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
        size_t character = utf8_character_length(in_bytes + i, length - i);
        if (character > 0) {
            memcpy(out + at, bytes + i, character);
            at += character;
            i += character;
        } else {
            uint8_t pair[2];
            latin1_to_utf8(in_bytes[i++], pair);
            memcpy(out + at, pair, 2);
            at += 2;
        }
    }
    memset(out + at, 0, padding + 1);
    *repaired_length = at;
    return out;
}
