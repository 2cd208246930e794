// Compound text: the escape sequences parsed here, the characters of the
// sets other than ISO 8859-1 converted by glibc's iconv, one at a time so
// that a byte it refuses is shown and the rest still decoded.
#include "platform/shared/text/compound_text.h"

#include <iconv.h>

namespace {

constexpr uint8_t ESCAPE = 0x1B;
constexpr uint8_t CSI = 0x9B;
constexpr uint8_t STX = 0x02;

// How a set is named: by the bytes between ESC and its final byte, or by
// the name an extended segment holds.
enum SetForm : uint8_t {
    SET_94,        // ESC ( F into GL, ESC ) F into GR
    SET_96,        // ESC - F into GR
    SET_94X94,     // ESC $ ( F into GL, ESC $ ) F into GR: two bytes a character
    SET_EXTENDED,  // ESC % / F M L name STX, its bytes as they are
};

// A set, and the bytes its converter reads for a character: the prefix,
// then the character's bytes, with their top bit set when top_bit (GL
// bytes into the set's EUC or ISO 8859 form).
struct Charset {
    SetForm form;
    uint8_t final;
    const char* name;       // an extended segment's
    const char* converter;  // iconv's; nullptr: ISO 8859-1, decoded here
    uint8_t prefix[2];
    uint8_t prefix_length;
    bool top_bit;
};

// The sets Xlib writes into compound text (lcCT.c's), and the converter of
// each. The first two are the initial GL and GR, and also stand for a set
// that cannot be decoded: its bytes taken as Latin-1.
const Charset CHARSETS[] = {
    {SET_94, 'B', nullptr, nullptr, {}, 0, false},  // ASCII
    {SET_96, 'A', nullptr, nullptr, {}, 0, false},  // ISO 8859-1's right half
    {SET_96, 'B', nullptr, "ISO-8859-2", {}, 0, true},
    {SET_96, 'C', nullptr, "ISO-8859-3", {}, 0, true},
    {SET_96, 'D', nullptr, "ISO-8859-4", {}, 0, true},
    {SET_96, 'L', nullptr, "ISO-8859-5", {}, 0, true},  // Cyrillic
    {SET_96, 'G', nullptr, "ISO-8859-6", {}, 0, true},  // Arabic
    {SET_96, 'F', nullptr, "ISO-8859-7", {}, 0, true},  // Greek
    {SET_96, 'H', nullptr, "ISO-8859-8", {}, 0, true},  // Hebrew
    {SET_96, 'M', nullptr, "ISO-8859-9", {}, 0, true},
    {SET_96, 'V', nullptr, "ISO-8859-10", {}, 0, true},
    {SET_96, 'T', nullptr, "ISO-8859-11", {}, 0, true},  // Thai, TIS-620's
    {SET_96, 'Y', nullptr, "ISO-8859-13", {}, 0, true},
    {SET_96, '_', nullptr, "ISO-8859-14", {}, 0, true},
    {SET_96, 'b', nullptr, "ISO-8859-15", {}, 0, true},
    {SET_96, 'f', nullptr, "ISO-8859-16", {}, 0, true},
    {SET_94, 'J', nullptr, "JIS_C6220-1969-RO", {}, 0, false},  // JIS X 0201 Roman
    {SET_94, 'I', nullptr, "EUC-JP", {0x8E}, 1, true},          // JIS X 0201 kana
    {SET_94X94, 'A', nullptr, "EUC-CN", {}, 0, true},            // GB 2312
    {SET_94X94, 'B', nullptr, "EUC-JP", {}, 0, true},            // JIS X 0208
    {SET_94X94, 'C', nullptr, "EUC-KR", {}, 0, true},            // KS C 5601
    {SET_94X94, 'D', nullptr, "EUC-JP", {0x8F}, 1, true},        // JIS X 0212
    {SET_94X94, 'G', nullptr, "EUC-TW", {}, 0, true},            // CNS 11643 plane 1
    {SET_94X94, 'H', nullptr, "EUC-TW", {0x8E, 0xA2}, 2, true},  // planes 2 to 7
    {SET_94X94, 'I', nullptr, "EUC-TW", {0x8E, 0xA3}, 2, true},
    {SET_94X94, 'J', nullptr, "EUC-TW", {0x8E, 0xA4}, 2, true},
    {SET_94X94, 'K', nullptr, "EUC-TW", {0x8E, 0xA5}, 2, true},
    {SET_94X94, 'L', nullptr, "EUC-TW", {0x8E, 0xA6}, 2, true},
    {SET_94X94, 'M', nullptr, "EUC-TW", {0x8E, 0xA7}, 2, true},
    {SET_EXTENDED, 0, "ISO8859-14", "ISO-8859-14", {}, 0, false},
    {SET_EXTENDED, 0, "ISO8859-15", "ISO-8859-15", {}, 0, false},
    {SET_EXTENDED, 0, "BIG5-0", "BIG5", {}, 0, false},
    {SET_EXTENDED, 0, "BIG5HKSCS-0", "BIG5-HKSCS", {}, 0, false},
    {SET_EXTENDED, 0, "GBK-0", "GBK", {}, 0, false},
};
constexpr uint32_t CHARSET_COUNT = sizeof CHARSETS / sizeof CHARSETS[0];
constexpr uint8_t ASCII = 0, LATIN1_RIGHT = 1;
constexpr uint32_t NOT_FOUND = CHARSET_COUNT;

// The longest input of one character: a prefix and two bytes, or what an
// extended segment's encoding may take.
constexpr uint32_t CHARACTER_ROOM = 4;

enum ConverterState : uint8_t { NOT_TRIED, OPEN, NONE };

struct Decoder {
    const uint8_t* bytes;
    uint32_t length;  // up to the first NUL
    uint32_t at;
    uint8_t gl, gr;  // rows of CHARSETS
    bool utf8;       // inside ESC % G ... ESC % @
    TitleOut* out;
    iconv_t converters[CHARSET_COUNT];
    ConverterState states[CHARSET_COUNT];
};

// Whether row's characters can be decoded: ISO 8859-1 always, another set
// once its converter opens.
bool decodable(Decoder* decoder, uint32_t row)
{
    if (!CHARSETS[row].converter)
        return true;
    if (decoder->states[row] == NOT_TRIED) {
        iconv_t converter = iconv_open("UTF-8", CHARSETS[row].converter);
        decoder->states[row] = converter == iconv_t(-1) ? NONE : OPEN;
        decoder->converters[row] = converter;
    }
    return decoder->states[row] == OPEN;
}

// Converts the one character of length bytes (with row's prefix and top
// bit) and appends it; false when the converter refuses them, or takes
// them for less or more than one whole character.
bool convert(Decoder* decoder, uint32_t row, const uint8_t* bytes, uint32_t length)
{
    const Charset& charset = CHARSETS[row];
    char in[CHARACTER_ROOM + 2];
    uint32_t size = 0;
    for (uint32_t i = 0; i < charset.prefix_length; i++)
        in[size++] = char(charset.prefix[i]);
    for (uint32_t i = 0; i < length; i++)
        in[size++] = char(charset.top_bit ? bytes[i] | 0x80 : bytes[i]);
    uint8_t converted[16];
    char* in_at = in;
    size_t in_left = size;
    char* out_at = reinterpret_cast<char*>(converted);
    size_t out_left = sizeof converted;
    iconv_t converter = decoder->converters[row];
    size_t done = iconv(converter, &in_at, &in_left, &out_at, &out_left);
    if (done == size_t(-1) || in_left != 0 || out_left == sizeof converted) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        return false;
    }
    // A converter may write a character as two code points (a base letter
    // and a combining mark); each is appended whole, or the title is full.
    auto produced = uint32_t(sizeof converted - out_left);
    for (uint32_t at = 0; at < produced;)
        at += title_put_utf8(decoder->out, converted + at, produced - at);
    return true;
}

// Whether byte is one of a 94 set's characters, in GL or GR.
bool graphic(uint8_t byte)
{
    return (byte & 0x7F) >= 0x21 && (byte & 0x7F) <= 0x7E;
}

// Decodes the character of row at the decoder's byte, or takes that byte
// as Latin-1.
void decode_character(Decoder* decoder, uint32_t row)
{
    const uint8_t* bytes = decoder->bytes + decoder->at;
    uint32_t left = decoder->length - decoder->at;
    const Charset& charset = CHARSETS[row];
    if (!charset.converter) {
        title_put_latin1(decoder->out, bytes[0]);
        decoder->at++;
        return;
    }
    // Both bytes of a 94x94 character are graphic ones of the same side.
    uint32_t size = charset.form == SET_94X94 ? 2 : 1;
    bool whole = left >= size &&
        (size == 1 || (graphic(bytes[1]) && ((bytes[0] ^ bytes[1]) & 0x80) == 0));
    if (whole && convert(decoder, row, bytes, size)) {
        decoder->at += size;
    } else {
        title_put_latin1(decoder->out, bytes[0]);
        decoder->at++;
    }
}

void put_bytes_as_latin1(TitleOut* out, const uint8_t* bytes, uint32_t length)
{
    for (uint32_t i = 0; i < length; i++)
        title_put_latin1(out, bytes[i]);
}

uint32_t row_of(SetForm form, uint8_t final, const uint8_t* name, uint32_t name_length)
{
    for (uint32_t row = 0; row < CHARSET_COUNT; row++) {
        const Charset& charset = CHARSETS[row];
        if (charset.form != form)
            continue;
        if (form != SET_EXTENDED ? charset.final == final
                                 : strlen(charset.name) == name_length &&
                    memcmp(charset.name, name, name_length) == 0)
            return row;
    }
    return NOT_FOUND;
}

// An extended segment at the decoder's ESC % / F, header length 4: M and L
// count the bytes after them (their top bits set), the encoding's name up
// to STX and then its characters, F bytes each (0: varying, up to
// CHARACTER_ROOM). false when the segment is not whole; otherwise it is
// decoded, or shown as Latin-1 when its encoding is not one known here.
bool extended_segment(Decoder* decoder)
{
    const uint8_t* bytes = decoder->bytes + decoder->at;
    uint32_t left = decoder->length - decoder->at;
    uint8_t per_character = bytes[3];
    if (left < 6 || !(bytes[4] & 0x80) || !(bytes[5] & 0x80) ||
        per_character < '0' || per_character > '4')
        return false;
    uint32_t count = uint32_t((bytes[4] & 0x7F) << 7) | (bytes[5] & 0x7F);
    if (count > left - 6)
        return false;
    const uint8_t* name = bytes + 6;
    const void* stx = memchr(name, STX, count);
    if (!stx)
        return false;
    auto name_length = uint32_t(static_cast<const uint8_t*>(stx) - name);
    uint32_t row = row_of(SET_EXTENDED, 0, name, name_length);
    decoder->at += 6 + count;
    if (row == NOT_FOUND || !decodable(decoder, row)) {
        put_bytes_as_latin1(decoder->out, bytes, 6 + count);
        return true;
    }
    const uint8_t* characters = name + name_length + 1;
    uint32_t length = count - name_length - 1;
    for (uint32_t at = 0; at < length && !decoder->out->full;) {
        uint32_t most = per_character == '0' ? CHARACTER_ROOM : uint32_t(per_character - '0');
        uint32_t least = per_character == '0' ? 1 : most;
        uint32_t size = least;
        while (size <= most && size <= length - at &&
               !convert(decoder, row, characters + at, size))
            size++;
        if (size > most || size > length - at) {
            title_put_latin1(decoder->out, characters[at]);
            size = 1;
        }
        at += size;
    }
    return true;
}

// The length of a direction mark's parameters and ']' at bytes[at]
// (after CSI, or after ESC [): "1]", "2]" or "]"; 0 when none is there.
uint32_t direction_length(const uint8_t* bytes, uint32_t length, uint32_t at)
{
    uint32_t end = at;
    if (end < length && (bytes[end] == '1' || bytes[end] == '2'))
        end++;
    if (end < length && bytes[end] == ']')
        return end + 1 - at;
    return 0;
}

// The length of the ISO 2022 escape sequence at the decoder's ESC: its
// intermediate bytes (0x20..0x2F) and its final byte (0x30..0x7E). 0 when
// the name ends before the final byte or another byte comes first.
uint32_t escape_length(const Decoder* decoder)
{
    for (uint32_t i = decoder->at + 1; i < decoder->length; i++) {
        uint8_t byte = decoder->bytes[i];
        if (byte >= 0x30 && byte <= 0x7E)
            return i + 1 - decoder->at;
        if (byte < 0x20 || byte > 0x2F)
            return 0;
    }
    return 0;
}

// Designates row into GL or GR; false when it cannot be decoded, and its
// bytes are then taken as Latin-1.
bool designate(Decoder* decoder, uint32_t row, bool into_gl)
{
    bool known = row != NOT_FOUND && decodable(decoder, row);
    uint8_t* side = into_gl ? &decoder->gl : &decoder->gr;
    *side = known ? uint8_t(row) : into_gl ? ASCII : LATIN1_RIGHT;
    return known;
}

// Reads the escape sequence at the decoder's ESC of length bytes; false
// when it is not one decoded here.
bool escape_sequence(Decoder* decoder, uint32_t length)
{
    const uint8_t* sequence = decoder->bytes + decoder->at;
    uint8_t final = sequence[length - 1];
    uint32_t intermediates = length - 2;
    uint8_t first = intermediates > 0 ? sequence[1] : 0;
    uint8_t second = intermediates > 1 ? sequence[2] : 0;
    if (intermediates == 0 && final == '[') {
        uint32_t mark = direction_length(decoder->bytes, decoder->length, decoder->at + 2);
        decoder->at += mark == 0 ? 0 : 2 + mark;
        return mark != 0;
    }
    if (intermediates == 2 && first == '%' && second == '/')
        return extended_segment(decoder);
    bool known = false;
    if (intermediates == 1 && (first == '(' || first == ')'))
        known = designate(decoder, row_of(SET_94, final, nullptr, 0), first == '(');
    else if (intermediates == 1 && first == '-')
        known = designate(decoder, row_of(SET_96, final, nullptr, 0), false);
    else if (intermediates == 2 && first == '$' && (second == '(' || second == ')'))
        known = designate(decoder, row_of(SET_94X94, final, nullptr, 0), second == '(');
    else if (intermediates == 1 && first == '%' && (final == 'G' || final == '@')) {
        decoder->utf8 = final == 'G';
        known = true;
    }
    if (known)
        decoder->at += length;
    return known;
}

// At an ESC: the sequence read, or shown as Latin-1 (all of it when it is
// whole, the ESC alone when not) for decoding to go on after it.
void escape(Decoder* decoder)
{
    uint32_t length = escape_length(decoder);
    if (length != 0 && escape_sequence(decoder, length))
        return;
    uint32_t shown = length == 0 ? 1 : length;
    put_bytes_as_latin1(decoder->out, decoder->bytes + decoder->at, shown);
    decoder->at += shown;
}

void decode_next(Decoder* decoder)
{
    uint8_t byte = decoder->bytes[decoder->at];
    if (byte == ESCAPE) {
        escape(decoder);
    } else if (decoder->utf8) {
        decoder->at += title_put_utf8(decoder->out, decoder->bytes + decoder->at,
                                      decoder->length - decoder->at);
    } else if (byte >= 0x21 && byte <= 0x7E) {
        decode_character(decoder, decoder->gl);
    } else if (byte >= 0xA0) {
        decode_character(decoder, decoder->gr);
    } else {
        uint32_t mark = byte == CSI
            ? direction_length(decoder->bytes, decoder->length, decoder->at + 1)
            : 0;
        if (mark == 0)  // a space, a control character
            title_put_latin1(decoder->out, byte);
        decoder->at += 1 + mark;
    }
}

}  // namespace

void compound_text_decode(const uint8_t* bytes, uint32_t length, TitleOut* out)
{
    const void* nul = memchr(bytes, 0, length);
    if (nul)
        length = uint32_t(static_cast<const uint8_t*>(nul) - bytes);
    Decoder decoder{bytes, length, 0, ASCII, LATIN1_RIGHT, false, out, {}, {}};
    while (decoder.at < decoder.length && !out->full)
        decode_next(&decoder);
    for (uint32_t row = 0; row < CHARSET_COUNT; row++)
        if (decoder.states[row] == OPEN)
            iconv_close(decoder.converters[row]);
}
