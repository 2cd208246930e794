// Fuzz target of the title decoding. Input: a byte choosing each name
// property's type and format, the length of _NET_WM_NAME's bytes, then
// those bytes and WM_NAME's. The title must be the decoded name, by an
// independent decoder of this file, cut before the first character that
// does not fit in MAXNAMEL bytes; and so valid UTF-8 and NUL-terminated.
// Compound text is decoded independently only where it holds no escape
// sequence and no CSI (it is ISO 8859-1 then); whatever it holds, what
// follows a return to ISO 8859-1 must still be in the title: nothing
// undecodable cuts a name short.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/shared/text/title_decode.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/utf8_character.h"

namespace {

constexpr uint32_t UTF8_STRING = 301;  // atoms as some server numbers them
constexpr uint32_t COMPOUND_TEXT = 302;
constexpr uint32_t OTHER_TYPE = 303;
constexpr uint32_t TYPES[] = {UTF8_STRING, STRING_ATOM, COMPOUND_TEXT, OTHER_TYPE};

std::string latin1(uint8_t byte)
{
    if (byte < 0x80)
        return std::string(1, char(byte));
    return {char(0xC0 | (byte >> 6)), char(0x80 | (byte & 0x3F))};
}

constexpr uint8_t ESCAPE = 0x1B;
constexpr uint8_t CSI = 0x9B;

// The bytes up to the first NUL, which ends a name.
std::vector<uint8_t> up_to_nul(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> name;
    for (uint8_t byte : bytes) {
        if (byte == 0)
            break;
        name.push_back(byte);
    }
    return name;
}

bool holds(const std::vector<uint8_t>& bytes, const std::string& piece)
{
    return std::search(bytes.begin(), bytes.end(), piece.begin(), piece.end(),
                       [](uint8_t byte, char wanted) { return byte == uint8_t(wanted); }) !=
        bytes.end();
}

// Compound text that this file decodes: ISO 8859-1 throughout.
bool plain_compound_text(const std::vector<uint8_t>& name)
{
    return !holds(name, std::string(1, char(ESCAPE))) && !holds(name, std::string(1, char(CSI)));
}

// The whole name decoded, one string per character, without any limit.
std::vector<std::string> decoded(NameEncoding encoding, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> name = up_to_nul(bytes);
    std::vector<std::string> characters;
    for (size_t i = 0; i < name.size();) {
        size_t length = encoding == NAME_UTF8 ? utf8_character(name.data(), name.size(), i) : 0;
        if (length == 0) {
            characters.push_back(latin1(name[i++]));
        } else {
            characters.emplace_back(reinterpret_cast<const char*>(&name[i]), length);
            i += length;
        }
    }
    return characters;
}

bool valid_utf8(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    for (size_t i = 0; i < bytes.size();) {
        size_t length = utf8_character(bytes.data(), bytes.size(), i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

struct Property {
    uint32_t type;
    uint8_t format;
    std::vector<uint8_t> bytes;
    uint8_t* exact;  // heap_copy of bytes
};

// The header's promise for one property reply.
NameProperty checked_name_property(const Property& property, uint32_t compound_text_atom)
{
    NameProperty name = name_property_of(property.type, property.format, property.exact,
                                         uint32_t(property.bytes.size()), UTF8_STRING,
                                         compound_text_atom);
    NameEncoding expected = NAME_ABSENT;
    if (property.format == 8 && property.type == UTF8_STRING)
        expected = NAME_UTF8;
    else if (property.format == 8 && property.type == STRING_ATOM)
        expected = NAME_LATIN1;
    else if (property.format == 8 && compound_text_atom != 0 && property.type == COMPOUND_TEXT)
        expected = NAME_COMPOUND_TEXT;
    require(name.encoding == expected, "name_property_of: the encoding of type and format");
    if (expected == NAME_ABSENT)
        require(!name.bytes && name.length == 0, "name_property_of: absent has no bytes");
    else
        require(name.bytes == property.exact && name.length == property.bytes.size(),
                "name_property_of: the reply's bytes");
    return name;
}

// Compound text name, whatever it holds, then a return to ISO 8859-1 and
// a tail in it: the title ends with the tail decoded unless it was cut.
// An extended segment of name may take in the tail as its own bytes, so a
// name with one is left out.
void check_tail_kept(const std::vector<uint8_t>& name)
{
    if (holds(name, "\x1b%/"))
        return;
    const std::string reset = "\x1b%@\x1b(B\x1b-A", tail = "|end\xe9", shown = "|end\xc3\xa9";
    std::vector<uint8_t> bytes = name;
    bytes.insert(bytes.end(), reset.begin(), reset.end());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    char title[MAXNAMEL + 4];
    title_decode({NAME_ABSENT, nullptr, 0},
                 {NAME_COMPOUND_TEXT, bytes.data(), uint32_t(bytes.size())}, title);
    std::string got(title);
    // A cut leaves at most a four-byte character's room unfilled.
    if (got.size() + 4 <= MAXNAMEL)
        require(got.size() >= shown.size() && got.compare(got.size() - shown.size(),
                                                          shown.size(), shown) == 0,
                "compound text after what cannot be decoded is still decoded");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size, 0};
    uint8_t choice = take_byte(&input);
    size_t net_length = take_byte(&input);
    size_t taken = 0;
    const uint8_t* net_bytes = take_bytes(&input, net_length, &taken);
    Property net{TYPES[choice & 3], uint8_t(choice & 4 ? 32 : 8),
                 std::vector<uint8_t>(net_bytes, net_bytes + taken), nullptr};
    Property wm{TYPES[(choice >> 3) & 3], uint8_t(choice & 32 ? 32 : 8),
                std::vector<uint8_t>(input.data + input.at, input.data + input.size),
                nullptr};
    uint32_t compound_text_atom = choice & 64 ? 0 : COMPOUND_TEXT;
    for (Property* property : {&net, &wm}) {
        property->exact = heap_copy<uint8_t>(property->bytes.data(), property->bytes.size());
    }

    NameProperty net_name = checked_name_property(net, compound_text_atom);
    NameProperty wm_name = checked_name_property(wm, compound_text_atom);
    char(*title)[MAXNAMEL + 4] = new char[1][MAXNAMEL + 4];  // of its exact size
    memset(*title, 'Z', sizeof *title);
    title_decode(net_name, wm_name, *title);
    const char* text = *title;

    bool net_wins = net_name.encoding == NAME_UTF8 && net.bytes.size() > 0 && net.bytes[0] != 0;
    const NameProperty& chosen = net_wins ? net_name : wm_name;
    const Property& source = net_wins ? net : wm;
    bool exact = chosen.encoding != NAME_COMPOUND_TEXT ||
        plain_compound_text(up_to_nul(source.bytes));
    std::string expected;
    if (chosen.encoding != NAME_ABSENT && exact)
        for (const std::string& character :
             decoded(chosen.encoding == NAME_COMPOUND_TEXT ? NAME_LATIN1 : chosen.encoding,
                     source.bytes)) {
            if (expected.size() + character.size() > MAXNAMEL)
                break;
            expected += character;
        }
    if (chosen.encoding == NAME_COMPOUND_TEXT)
        check_tail_kept(up_to_nul(source.bytes));

    size_t length = strnlen(text, MAXNAMEL + 4);
    require(length <= MAXNAMEL, "the title is NUL-terminated within MAXNAMEL bytes");
    for (size_t i = length; i < MAXNAMEL + 4; i++)
        require(text[i] == 0, "the rest of the title is cleared");
    std::string got(text, length);
    require(valid_utf8(got), "the title is valid UTF-8");
    if (exact)
        require(got == expected, "the title is the decoded name, cut at a character boundary");
    for (const Property* property : {&net, &wm}) {
        require(same_bytes(property->exact, property->bytes.data(), property->bytes.size()),
                "the name bytes are not written");
        delete[] property->exact;
    }
    delete[] title;
    return 0;
}
