// Text made safe for a terminal: what kova-list prints of window titles,
// and of paths and variables it did not write itself. A title holds
// whatever bytes a program put in its name, and a terminal acts on control
// characters (an ESC starts a sequence that may rewrite the screen or the
// window's title), so those are printed as escapes, never sent as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The longest form, "\xc2\x9b", with its NUL.
constexpr uint32_t VISIBLE_FORM_ROOM = 9;

// The visible form of the character at text[0] (of left bytes, at least
// 1) into form, NUL-terminated; returns how many bytes of text it stands
// for. A C0 control (0x00-0x1F), DEL (0x7F) and a byte that starts no
// well-formed UTF-8 character: \xNN. A C1 control (U+0080-U+009F, which
// UTF-8 writes as C2 80 to C2 9F): \xc2\xNN, its two bytes, as a pattern
// has to match them. The backslash: \\, so that every backslash printed
// starts an escape. Every other character as it stands.
uint32_t visible_character(const char* text, size_t left, char (&form)[VISIBLE_FORM_ROOM]);

// Writes the visible form of text's length bytes to out.
void visible_write(FILE* out, const char* text, size_t length);

// Whether each character of text is its own visible form, a backslash
// taken as one: no control character, and no byte that starts no UTF-8
// character.
bool visible_as_it_stands(const char* text, size_t length);

// Writes text's length bytes to out as one shell word that reads back as
// those bytes, so that what kova-list prints of a pattern can be pasted
// into a command line, and that is as safe on a terminal as the visible
// form. Always quoted, even where no byte needs it: in single quotes, a
// quote written as '\'', which every POSIX shell reads. A text that holds
// a character the visible form escapes (a control character, a byte that
// starts no UTF-8 character) goes into $'...' instead, with those escapes,
// \' and \\, which bash, zsh, ksh and a POSIX.1-2024 sh read; a hex digit
// right after an escape starts a new $'...', since such a sh may read it
// as part of the escape. The empty text is ''.
void shell_word_write(FILE* out, const char* text, size_t length);
