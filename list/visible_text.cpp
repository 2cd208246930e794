// Control characters made visible, one character at a time.
#include "list/visible_text.h"

#include <cstring>

#include "platform/shared/text/utf8_character.h"

namespace {

// visible_character takes one character off the front of a text and returns the bytes it used, at
// least 1, which is what moves the loops of the other functions forward. visible_write prints the
// forms, visible_as_it_stands compares them with the source bytes, and shell_word_write picks its
// quoting by that comparison.
const char HEX[] = "0123456789abcdef";

void hex_escape(uint8_t byte, char* form)
{
    form[0] = '\\';
    form[1] = 'x';
    form[2] = HEX[byte >> 4];
    form[3] = HEX[byte & 0x0F];
    form[4] = '\0';
}

}  // namespace

uint32_t visible_character(const char* text, size_t left, char (&form)[VISIBLE_FORM_ROOM])
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    uint8_t lead = bytes[0];
    if (lead < 0x20 || lead == 0x7F) {
        hex_escape(lead, form);
        return 1;
    }
    if (lead == '\\') {
        form[0] = form[1] = '\\';
        form[2] = '\0';
        return 1;
    }
    if (lead < 0x80) {
        form[0] = char(lead);
        form[1] = '\0';
        return 1;
    }
    uint32_t length = utf8_character_length(bytes, left);
    // Uses up the lead byte alone, so the byte after it is examined afresh.
    if (length == 0) {
        hex_escape(lead, form);
        return 1;
    }
    // For C2 9B the second escape starts on the first one's NUL, and its own NUL lands in form[8],
    // the last byte.
    if (length == 2 && lead == 0xC2 && bytes[1] < 0xA0) {
        hex_escape(lead, form);
        hex_escape(bytes[1], form + 4);
        return 2;
    }
    for (uint32_t i = 0; i < length; i++)
        form[i] = text[i];
    form[length] = '\0';
    return length;
}

void visible_write(FILE* out, const char* text, size_t length)
{
    char form[VISIBLE_FORM_ROOM];
    for (size_t at = 0; at < length;) {
        at += visible_character(text + at, length - at, form);
        fputs(form, out);
    }
}

bool visible_as_it_stands(const char* text, size_t length)
{
    char form[VISIBLE_FORM_ROOM];
    for (size_t at = 0; at < length;) {
        uint32_t used = visible_character(text + at, length - at, form);
        // An escape is longer than its source (4 for 1, 8 for 2), so the length settles it before
        // memcmp.
        if (text[at] != '\\' && (strlen(form) != used || memcmp(form, text + at, used) != 0))
            return false;
        at += used;
    }
    return true;
}

void shell_word_write(FILE* out, const char* text, size_t length)
{
    if (visible_as_it_stands(text, length)) {
        fputc('\'', out);
        for (size_t at = 0; at < length; at++) {
            if (text[at] == '\'')
                fputs("'\\''", out);
            else
                fputc(text[at], out);
        }
        fputc('\'', out);
        return;
    }
    char form[VISIBLE_FORM_ROOM];
    bool escaped = false;  // the last thing written was a \xNN
    fputs("$'", out);
    for (size_t at = 0; at < length;) {
        uint32_t used = visible_character(text + at, length - at, form);
        // strchr also finds the terminating NUL, hence the test before it. Bytes 1B 61 become
        // $'\x1b'$'a'.
        if (escaped && text[at] != '\0' && strchr("0123456789abcdefABCDEF", text[at]))
            fputs("'$'", out);
        // A backslash's form has a second backslash at form[1], so it does not count.
        escaped = form[0] == '\\' && form[1] == 'x';
        fputs(text[at] == '\'' ? "\\'" : form, out);
        at += used;
    }
    fputc('\'', out);
}
