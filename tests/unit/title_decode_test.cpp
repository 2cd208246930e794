// Window titles from raw name-property bytes: which property wins, the
// property types taken, bad UTF-8 taken as Latin-1, compound text in the
// forms Xlib writes, and the cut at MAXNAMEL bytes of output on a
// character boundary.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/shared/text/title_decode.h"

namespace {

// The result points into bytes and copies nothing, so the string must outlive its use. The length
// comes from size(), which keeps NULs inside the name part of the property.
NameProperty utf8(const std::string& bytes)
{
    return {NAME_UTF8, reinterpret_cast<const uint8_t*>(bytes.data()),
            uint32_t(bytes.size())};
}

NameProperty named(NameEncoding encoding, const std::string& bytes)
{
    return {encoding, reinterpret_cast<const uint8_t*>(bytes.data()),
            uint32_t(bytes.size())};
}

NameProperty latin1(const std::string& bytes)
{
    return named(NAME_LATIN1, bytes);
}

// No property at all, as opposed to one that is there with length 0, which utf8() makes from an
// empty string.
const NameProperty ABSENT = {NAME_ABSENT, nullptr, 0};

std::string decode(NameProperty net_wm_name, NameProperty wm_name)
{
    // The longest title and its NUL take MAXNAMEL + 1 bytes; the other three are spare.
    char title[MAXNAMEL + 4];
    // The filler is not zero, so a NUL found afterwards must have been written by title_decode().
    memset(title, 'Z', sizeof title);
    title_decode(net_wm_name, wm_name, title);
    // The search includes index MAXNAMEL, because a title of full length has its NUL exactly
    // there.
    EXPECT_TRUE(memchr(title, 0, MAXNAMEL + 1)) << "not terminated in time";
    return title;
}

std::string hex(const std::string& bytes)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    // Reading the bytes as unsigned keeps the table index within 0 to 15. Where char is signed,
    // 0xE9 would be negative and so would its shifted value; unsigned, it gives digits 14 and 9,
    // "E9".
    for (unsigned char byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 15];
    }
    return text;
}

// Checked by decoding to a code point, independently of how the decoder
// under test classifies bytes: each sequence must be complete, minimal in
// length, not a surrogate and at most U+10FFFF.
bool valid_utf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = text[i];
        // The high bits of the lead give the length: C3 >> 5 is 6, so two bytes; E2 >> 4 is E, so
        // three; F0 >> 3 is 1E, so four. Continuation bytes and leads from F8 up match none of
        // these and get 0.
        size_t length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6    ? 2
            : (lead >> 4) == 0xE    ? 3
            : (lead >> 3) == 0x1E   ? 4
                                    : 0;
        // This check must come before the inner loop, which reads up to text[i + length - 1]. A
        // length of 0 is refused here as well, as it would leave i standing still.
        if (length == 0 || i + length > text.size())
            return false;
        // The mask keeps the payload bits of the lead: 1F for two bytes, 0F for three, 07 for
        // four. For C3 A9 the lead gives 3, and shifting in 29 from the second byte makes E9.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; k++) {
            unsigned char next = text[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The shortest length that can hold the code exposes overlong forms: C0 80 decodes to 0,
        // which needs one byte, not two.
        size_t minimal = code < 0x80 ? 1
            : code < 0x800           ? 2
            : code < 0x10000         ? 3
                                     : 4;
        // Some sequences have the right shape and length and are still refused for their value: ED
        // A0 80 gives D800, a surrogate, and F4 90 80 80 gives 110000, just past the end.
        if (length != minimal || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The first property wins only if it is UTF-8 and has text before any NUL. Tagged Latin-1, empty
// or starting with NUL, it gives way to the second, which is taken in either encoding.
TEST(TitleDecode, WhichNameIsTaken)
{
    // nul_first needs the explicit length 2: built from the literal alone, the string would stop
    // at the NUL and merely repeat the empty case.
    std::string net = "Net name", old = "Old name", empty, nul_first("\0x", 2);
    EXPECT_EQ(decode(utf8(net), latin1(old)), "Net name");
    EXPECT_EQ(decode(ABSENT, latin1(old)), "Old name");
    EXPECT_EQ(decode(utf8(empty), latin1(old)), "Old name");
    EXPECT_EQ(decode(utf8(nul_first), latin1(old)), "Old name");
    EXPECT_EQ(decode(latin1(net), latin1(old)), "Old name");
    EXPECT_EQ(decode(ABSENT, utf8(old)), "Old name");
    EXPECT_EQ(decode(utf8(empty), ABSENT), "");
    EXPECT_EQ(decode(ABSENT, ABSENT), "");
}

struct DecodeRow {
    NameEncoding encoding;
    std::string bytes;
    std::string expected;
    const char* shows;
};

void expect_rows(const std::vector<DecodeRow>& rows)
{
    for (const DecodeRow& row : rows) {
        std::string got = decode(ABSENT, named(row.encoding, row.bytes));
        EXPECT_EQ(hex(got), hex(row.expected))
            << "[" << hex(row.bytes) << "]: " << row.shows;
    }
}

TEST(TitleDecode, StringIsLatin1)
{
    expect_rows({
        {NAME_LATIN1, "Caf\xe9", "Caf\xc3\xa9", "0x80..0xFF become two bytes"},
        {NAME_LATIN1, "\x80\xff", "\xc2\x80\xc3\xbf", "both ends of the range"},
        {NAME_LATIN1, "a\tb\nc", "a\tb\nc", "tab and newline"},
        {NAME_LATIN1, "ab\x1b%Gcd\xe9", "ab\x1b%Gcd\xc3\xa9",
         "no escape sequences in STRING: ESC is a byte, the rest kept"},
        {NAME_LATIN1, std::string("ab\0cd", 5), "ab", "a NUL ends the name"},
    });
}

// Compound text as Xlib's clients write it (xterm -T under C.UTF-8 wrote
// several of these bytes), and what cannot be decoded kept as Latin-1.
TEST(TitleDecode, CompoundText)
{
    expect_rows({
        {NAME_COMPOUND_TEXT, "Caf\xe9 \xc9T\xc9", "Caf\xc3\xa9 \xc3\x89T\xc3\x89",
         "starts as ISO 8859-1"},
        {NAME_COMPOUND_TEXT, "Caf\xe9 \xc9T\xc9 \x1b%G\xe2\x80\x94\x1b%@ fin",
         "Caf\xc3\xa9 \xc3\x89T\xc3\x89 \xe2\x80\x94 fin",
         "a UTF-8 segment, then ISO 8859-1 again"},
        {NAME_COMPOUND_TEXT, "\x1b-B\xa3\x1b-A\xf3" "d\x1b-B\xbc \xbf\x1b-A\xf3\x1b-B\xb3w",
         "\xc5\x81\xc3\xb3" "d\xc5\xba \xc5\xbc\xc3\xb3\xc5\x82w",
         "Latin-2 and Latin-1 right halves by turns"},
        {NAME_COMPOUND_TEXT, "\x1b-L\xbf\xe0\xd8\xd2\xd5\xe2 \xdc\xd8\xe0",
         "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80",
         "Cyrillic right half"},
        {NAME_COMPOUND_TEXT, "\x1b-F\xc5\xeb\xeb\xe7\xed\xe9\xea\xdc",
         "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac",
         "Greek right half"},
        {NAME_COMPOUND_TEXT, "x\x1b-b\xa4y", "x\xe2\x82\xacy", "Latin-9's euro sign"},
        {NAME_COMPOUND_TEXT, "\x1b$(B$+$J%+%J4A;z",
         "\xe3\x81\x8b\xe3\x81\xaa\xe3\x82\xab\xe3\x83\x8a\xe6\xbc\xa2\xe5\xad\x97",
         "JIS X 0208 in GL: kana and kanji"},
        {NAME_COMPOUND_TEXT, "\x1b$(BCfJ8\x1b$(A<r\x1b$(BBN",
         "\xe4\xb8\xad\xe6\x96\x87\xe7\xae\x80\xe4\xbd\x93",
         "JIS X 0208 and GB 2312 by turns"},
        {NAME_COMPOUND_TEXT, "\x1b$)C\xc7\xd1\xb1\xb9", "\xed\x95\x9c\xea\xb5\xad",
         "KS C 5601 in GR"},
        {NAME_COMPOUND_TEXT, "a\x9b" "2]b\x9b]c\x1b[1]d", "abcd",
         "direction marks skipped, CSI and ESC ["},
        {NAME_COMPOUND_TEXT, "a\x1b%/2\x80\x89" "BIG5-0\x02\xa4\xa4" "b",
         "a\xe4\xb8\xad" "b", "an extended segment of BIG5"},
        // What cannot be decoded: shown, never a cut.
        {NAME_COMPOUND_TEXT, "a\x1b-Z\xe9z", "a\x1b-Z\xc3\xa9z",
         "an unknown 96 set: the escape shown, its bytes as Latin-1"},
        {NAME_COMPOUND_TEXT, "a\x1b$)Z\xb0\xa1z", "a\x1b$)Z\xc2\xb0\xc2\xa1z",
         "an unknown 94x94 set"},
        {NAME_COMPOUND_TEXT, "a\x1b#4\xe9", "a\x1b#4\xc3\xa9",
         "an escape sequence of another kind"},
        {NAME_COMPOUND_TEXT, "a\x1b$(", "a\x1b$(", "an escape cut at the end"},
        {NAME_COMPOUND_TEXT, "a\x1b", "a\x1b", "ESC last"},
        {NAME_COMPOUND_TEXT, "a\x1b\x01z", "a\x1b\x01z", "ESC before a control"},
        {NAME_COMPOUND_TEXT, "a\x1b%/2\x80\xff" "BIG5-0\x02\xa4\xa4",
         "a\x1b%/2\xc2\x80\xc3\xbf" "BIG5-0\x02\xc2\xa4\xc2\xa4",
         "an extended segment longer than the name"},
        {NAME_COMPOUND_TEXT, "a\x1b%/1\x80\x85" "X-1\x02\xe9z",
         "a\x1b%/1\xc2\x80\xc2\x85" "X-1\x02\xc3\xa9z",
         "an extended segment of an unknown encoding, shown whole"},
        {NAME_COMPOUND_TEXT, "\x1b$(B$+$", "\xe3\x81\x8b$",
         "a 94x94 character cut short: its byte as it is"},
        {NAME_COMPOUND_TEXT, "\x1b$)C\xc7z", "\xc3\x87z",
         "half a GR character before a GL byte"},
        {NAME_COMPOUND_TEXT, "\x1b-C\xa5!", "\xc2\xa5!",
         "a byte the set leaves out (ISO 8859-3's A5) as Latin-1"},
        {NAME_COMPOUND_TEXT, "\x1b%G\xff\xc3\xa9\x1b%@\xe9",
         "\xc3\xbf\xc3\xa9\xc3\xa9", "bad UTF-8 in a UTF-8 segment as Latin-1"},
        {NAME_COMPOUND_TEXT, "a\x9b" "3]", "a\xc2\x9b" "3]", "CSI that is no direction mark"},
        {NAME_COMPOUND_TEXT, std::string("\x1b-L\xbf\0\xbf", 5), "\xd0\x9f",
         "a NUL ends the name"},
    });
}

// The samples sit at the edges where the sequence length changes and on both sides of the
// surrogates, where a range check that is off by one would show.
TEST(TitleDecode, WellFormedUtf8IsCopied)
{
    expect_rows({
        {NAME_UTF8, "plain", "plain", "ASCII"},
        {NAME_UTF8, "\xc2\x80\xdf\xbf", "\xc2\x80\xdf\xbf", "two-byte range"},
        {NAME_UTF8, "\xe0\xa0\x80", "\xe0\xa0\x80", "U+0800, shortest three"},
        {NAME_UTF8, "\xed\x9f\xbf", "\xed\x9f\xbf", "U+D7FF, below surrogates"},
        {NAME_UTF8, "\xee\x80\x80", "\xee\x80\x80", "U+E000, above surrogates"},
        {NAME_UTF8, "\xef\xbf\xbf", "\xef\xbf\xbf", "U+FFFF"},
        {NAME_UTF8, "\xf0\x90\x80\x80", "\xf0\x90\x80\x80", "U+10000"},
        {NAME_UTF8, "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "U+10FFFF"},
        {NAME_UTF8, std::string("ab\0cd", 5), "ab", "a NUL ends the name"},
    });
}

// Decoding resumes at the byte right after a bad one, so no byte is lost and a good character
// behind it survives: in E2 C3 A9 the E2 alone becomes C3 A2, and C3 A9 is copied.
TEST(TitleDecode, BadUtf8BytesAreTakenAsLatin1)
{
    // Some literals are split, as in "a\xbf" "b", because a hex escape takes in every hex digit
    // that follows and would swallow the b.
    expect_rows({
        // Continuation bytes with no lead.
        {NAME_UTF8, "\x80", "\xc2\x80", "lone continuation byte"},
        {NAME_UTF8, "a\xbf" "b", "a\xc2\xbf" "b", "lone continuation inside"},
        {NAME_UTF8, "\xc3\xa9\xa9", "\xc3\xa9\xc2\xa9",
         "continuation after a whole character"},
        // Sequences cut short.
        {NAME_UTF8, "ab\xe2\x82", "ab\xc3\xa2\xc2\x82",
         "three-byte cut at end"},
        {NAME_UTF8, "\xf0\x9f\x98", "\xc3\xb0\xc2\x9f\xc2\x98",
         "four-byte cut at end"},
        {NAME_UTF8, "\xc3", "\xc3\x83", "two-byte lead at end"},
        {NAME_UTF8, "\xe2\x82z", "\xc3\xa2\xc2\x82z",
         "three-byte cut in middle"},
        {NAME_UTF8, "\xc3(", "\xc3\x83(", "lead before ASCII"},
        {NAME_UTF8, "\xe2\xc3\xa9", "\xc3\xa2\xc3\xa9",
         "lead before a whole character keeps that character"},
        {NAME_UTF8, std::string("\xc3\0x", 3), "\xc3\x83",
         "lead before NUL; the NUL still ends the name"},
        // Overlong forms.
        {NAME_UTF8, "\xc0\x80", "\xc3\x80\xc2\x80", "overlong NUL"},
        {NAME_UTF8, "\xc1\xbf", "\xc3\x81\xc2\xbf", "overlong U+007F"},
        {NAME_UTF8, "\xe0\x80\x80", "\xc3\xa0\xc2\x80\xc2\x80",
         "overlong three-byte NUL"},
        {NAME_UTF8, "\xe0\x9f\xbf", "\xc3\xa0\xc2\x9f\xc2\xbf",
         "overlong U+07FF"},
        {NAME_UTF8, "\xf0\x8f\xbf\xbf", "\xc3\xb0\xc2\x8f\xc2\xbf\xc2\xbf",
         "overlong U+FFFF"},
        // Surrogates and beyond U+10FFFF.
        {NAME_UTF8, "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80", "U+D800"},
        {NAME_UTF8, "\xed\xbf\xbf", "\xc3\xad\xc2\xbf\xc2\xbf", "U+DFFF"},
        {NAME_UTF8, "\xf4\x90\x80\x80",
         "\xc3\xb4\xc2\x90\xc2\x80\xc2\x80", "U+110000"},
        {NAME_UTF8, "\xf5\x80\x80\x80",
         "\xc3\xb5\xc2\x80\xc2\x80\xc2\x80", "lead F5"},
        {NAME_UTF8, "\xf8\x88\x80\x80\x80",
         "\xc3\xb8\xc2\x88\xc2\x80\xc2\x80\xc2\x80", "five-byte form"},
        {NAME_UTF8, "\xfe", "\xc3\xbe", "FE"},
        {NAME_UTF8, "\xff", "\xc3\xbf", "FF"},
        // Mixed.
        {NAME_UTF8, "Caf\xc3\xa9 \xe9t\xe9", "Caf\xc3\xa9 \xc3\xa9t\xc3\xa9",
         "UTF-8 and Latin-1 in one name"},
    });
}

// Repeats a piece of several bytes, which the string constructor for a repeated char cannot do: 30
// times C2 80 makes 60 bytes.
std::string as(int count, const char* piece)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += piece;
    return text;
}

// The limit counts output bytes, and the first character that does not fit ends the title. In the
// last row the b would still fit after 59 bytes, but it comes after a dropped character and is
// left out.
TEST(TitleDecode, CutBeforeTheFirstCharacterThatDoesNotFit)
{
    // a59 leaves one byte free and a58 two. A stray 80 grows to two bytes, so after a59 it would
    // end at 61 and is dropped, while after a58 it ends at 60 and stays.
    std::string a59(59, 'a'), a58(58, 'a');
    expect_rows({
        {NAME_UTF8, std::string(70, 'a'), std::string(60, 'a'), "ASCII"},
        // A stray byte past the cut.
        {NAME_UTF8, std::string(60, 'A') + "\x80", std::string(60, 'A'),
         "60 ASCII and a stray byte keep all 60"},
        {NAME_UTF8, a59 + "\x80", a59, "a stray byte that expands past 60"},
        {NAME_UTF8, a58 + "\x80", a58 + "\xc2\x80",
         "a stray byte that expands to end at 60"},
        {NAME_UTF8, a59 + "\xe9", a59, "a Latin-1 letter in UTF-8 past 60"},
        {NAME_UTF8, as(70, "\x80"), as(30, "\xc2\x80"),
         "a run of stray bytes, each expanded"},
        // Characters straddling byte 60.
        {NAME_UTF8, a59 + "\xc3\xa9" "b", a59, "two-byte character at 60..61"},
        {NAME_UTF8, a58 + "\xf0\x9f\x98\x80", a58,
         "four-byte character at 59..62"},
        {NAME_UTF8, std::string(56, 'a') + "\xf0\x9f\x98\x80" "b",
         std::string(56, 'a') + "\xf0\x9f\x98\x80",
         "four-byte character ending at 60"},
        {NAME_UTF8, a58 + "\xc3\xa9", a58 + "\xc3\xa9",
         "exactly 60 bytes ending in a whole character"},
        {NAME_UTF8, as(20, "\xe2\x82\xac") + "\xe2\x82\xac",
         as(20, "\xe2\x82\xac"), "three-byte characters"},
        // Latin-1 doubling past the cut.
        {NAME_LATIN1, std::string(40, '\xe9'), as(30, "\xc3\xa9"),
         "each byte becomes two; the cut lands on 60"},
        {NAME_LATIN1, "a" + std::string(40, '\xe9'), "a" + as(29, "\xc3\xa9"),
         "odd start; the cut lands on 59"},
        {NAME_LATIN1, std::string(59, 'a') + "\xe9" "b", a59,
         "no ASCII after the character that did not fit"},
    });
}

// A pseudo-random name built of whole characters and stray bytes.
struct RandomName {
    std::string bytes;
    // Stray bytes are not added here, so this is the expected title only when only_whole is true.
    std::string whole;  // the longest prefix of at most MAXNAMEL bytes
    bool only_whole;    // made of well-formed characters alone
};

// The generator is taken by reference so that each call moves it on; a copy would produce the same
// name every time.
RandomName random_name(std::mt19937& random)
{
    static const char* const CHARACTERS[] = {
        "a", " ", "~", "\xc3\xa9", "\xdf\xbf", "\xe2\x82\xac", "\xef\xbf\xbf",
        "\xed\x9f\xbf", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf",
    };
    RandomName name{"", "", true};
    bool whole_done = false;
    int pieces = int(random() % 50);
    // About half the names get no strays at all, which leaves enough of them for the exact
    // comparison.
    bool strays = random() % 2 == 0;
    for (int i = 0; i < pieces; i++) {
        if (strays && random() % 3 == 0) {
            // Strays range from 80 to FF, so they are neither ASCII nor NUL. Two in a row can
            // happen to form a proper character, such as C3 A9, so a false only_whole does not
            // prove that the bytes are malformed.
            name.bytes += char(0x80 + random() % 0x80);
            name.only_whole = false;
            continue;
        }
        const char* character = CHARACTERS[random() % std::size(CHARACTERS)];
        name.bytes += character;
        // Once one character fails to fit, whole_done stays set. After 58 bytes a three-byte
        // character is refused, and a later "a" must not be added although it would fit.
        if (!whole_done && name.whole.size() + strlen(character) <= MAXNAMEL)
            name.whole += character;
        else
            whole_done = true;
    }
    return name;
}

TEST(TitleDecode, EveryTitleIsValidUtf8AndFits)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 5000; round++) {
        RandomName name = random_name(random);
        for (NameEncoding encoding : {NAME_UTF8, NAME_LATIN1, NAME_COMPOUND_TEXT}) {
            std::string got = decode(ABSENT, named(encoding, name.bytes));
            ASSERT_LE(got.size(), MAXNAMEL) << hex(name.bytes);
            ASSERT_TRUE(valid_utf8(got))
                << hex(name.bytes) << " -> " << hex(got);
            if (encoding == NAME_UTF8 && name.only_whole) {
                ASSERT_EQ(hex(got), hex(name.whole)) << hex(name.bytes);
            }
        }
    }
}

TEST(TitleDecode, NamePropertyOfAReply)
{
    constexpr uint32_t UTF8_STRING = 300, COMPOUND_TEXT = 301, ATOM = 4;
    struct Row {
        uint32_t type;
        uint8_t format;
        uint32_t compound_text;
        NameEncoding expected;
        const char* shows;
    };
    const Row rows[] = {
        {UTF8_STRING, 8, COMPOUND_TEXT, NAME_UTF8, "UTF8_STRING"},
        {STRING_ATOM, 8, COMPOUND_TEXT, NAME_LATIN1, "STRING"},
        {COMPOUND_TEXT, 8, COMPOUND_TEXT, NAME_COMPOUND_TEXT, "COMPOUND_TEXT"},
        {STRING_ATOM, 8, 0, NAME_LATIN1, "STRING without COMPOUND_TEXT"},
        {0, 8, 0, NAME_ABSENT, "type None when COMPOUND_TEXT is not known"},
        {COMPOUND_TEXT, 8, 0, NAME_ABSENT, "COMPOUND_TEXT not known"},
        {ATOM, 8, COMPOUND_TEXT, NAME_ABSENT, "a type that is no text"},
        {UTF8_STRING, 16, COMPOUND_TEXT, NAME_ABSENT, "UTF8_STRING, format 16"},
        {STRING_ATOM, 32, COMPOUND_TEXT, NAME_ABSENT, "STRING, format 32"},
        {COMPOUND_TEXT, 0, COMPOUND_TEXT, NAME_ABSENT, "format 0"},
        {0, 0, COMPOUND_TEXT, NAME_ABSENT, "no property at all"},
    };
    const uint8_t value[] = {'t', 'i', 't', 'l', 'e'};
    for (const Row& row : rows) {
        NameProperty name = name_property_of(row.type, row.format, value,
                                             sizeof value, UTF8_STRING,
                                             row.compound_text);
        EXPECT_EQ(name.encoding, row.expected) << row.shows;
        bool absent = row.expected == NAME_ABSENT;
        EXPECT_EQ(name.bytes, absent ? nullptr : value) << row.shows;
        EXPECT_EQ(name.length, absent ? 0u : sizeof value) << row.shows;
    }
}

}  // namespace
