// The title being written, one whole character at a time: what every name
// decoding fills, and where the cut at MAXNAMEL bytes falls.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/interface/switch_list.h"
#include "platform/shared/text/utf8_character.h"

// at never exceeds MAXNAMEL. full: a character did not fit, so none after
// it is written either: the cut falls before the first that does not fit.
struct TitleOut {
    char* title;
    uint32_t at;
    bool full;
};

// Appends one whole character, or returns false when the title is full.
inline bool title_put(TitleOut* out, const uint8_t* character, uint32_t length)
{
    if (out->full || out->at + length > MAXNAMEL) {
        out->full = true;
        return false;
    }
    memcpy(out->title + out->at, character, length);
    out->at += length;
    return true;
}

// Appends byte taken as a Latin-1 character: how every name decoding shows
// a byte it cannot decode, so that a pattern still matches it as a byte.
inline bool title_put_latin1(TitleOut* out, uint8_t byte)
{
    if (byte < 0x80)
        return title_put(out, &byte, 1);
    uint8_t pair[2];
    latin1_to_utf8(byte, pair);
    return title_put(out, pair, 2);
}

// Appends the well-formed UTF-8 character at bytes[0] (of left bytes, at
// least 1), or that byte as Latin-1 when none starts there; returns how
// many bytes it took.
inline uint32_t title_put_utf8(TitleOut* out, const uint8_t* bytes, uint32_t left)
{
    uint32_t character = utf8_character_length(bytes, left);
    if (character == 0) {
        title_put_latin1(out, bytes[0]);
        return 1;
    }
    title_put(out, bytes, character);
    return character;
}
