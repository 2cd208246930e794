// COMPOUND_TEXT names decoded to UTF-8 as Xlib decodes the forms its
// clients write (XmbTextPropertyToTextList).
#pragma once

#include <cstdint>

#include "platform/shared/text/title_out.h"

// Appends the decoded name of length bytes to out, up to its first NUL or
// until out is full. It starts as ISO 8859-1 (ASCII in GL, the Latin-1
// right half in GR); ISO 2022 designations of the registered sets switch
// GL or GR (94 and 96 sets, 94x94 sets), ESC % G ... ESC % @ holds UTF-8,
// an extended segment names its encoding; direction marks are skipped.
// What cannot be decoded (an unknown or cut escape sequence, a set that no
// converter of iconv reads, a byte its set does not hold) is written as
// Latin-1, byte by byte, escape sequence included, and decoding goes on
// after it: never a cut. A converter is opened only when a designation
// needs it, and closed before this returns.
void compound_text_decode(const uint8_t* bytes, uint32_t length, TitleOut* out);
