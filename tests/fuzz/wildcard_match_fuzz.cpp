// Fuzz target of the wildcard matcher. Input: the one-character wildcard,
// the many-character wildcard, the pattern's length, then the pattern and
// the title bytes; each is passed in a heap buffer of its exact size, so
// that ASan sees any read past the lengths given.
#include <cstring>
#include <vector>

#include "match/wildcard_match.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr uint8_t BLANK = 0x20;

// glob(7) on bytes, the reference: one stands for any one byte, many for
// any run. Going back to the last many-wildcard seen is enough for glob.
bool glob(const std::vector<uint8_t>& pattern, const uint8_t* title,
          size_t title_length, uint8_t one, uint8_t many)
{
    size_t p = 0, t = 0, star = SIZE_MAX, star_t = 0;
    while (t < title_length) {
        if (p < pattern.size() && pattern[p] == many) {
            star = p++;
            star_t = t;
        } else if (p < pattern.size() &&
                   (pattern[p] == one || pattern[p] == title[t])) {
            p++;
            t++;
        } else if (star != SIZE_MAX) {
            p = star + 1;
            t = ++star_t;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == many)
        p++;
    return p == pattern.size();
}

// Whether the pattern has a shape where one of the matcher's two fixed
// rules can differ from glob(7): a one-wildcard right after a
// many-wildcard, or the pattern's leading run of one-wildcards followed by
// two or more many-wildcards.
bool glob_rules_apply(const std::vector<uint8_t>& pattern, uint8_t one, uint8_t many)
{
    for (size_t i = 1; i < pattern.size(); i++)
        if (pattern[i - 1] == many && pattern[i] == one)
            return true;
    size_t i = 0;
    while (i < pattern.size() && pattern[i] == one)
        i++;
    return i > 0 && i + 1 < pattern.size() && pattern[i] == many && pattern[i + 1] == many;
}

bool holds_byte(const std::vector<uint8_t>& bytes, uint8_t byte)
{
    return memchr(bytes.data(), byte, bytes.size()) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size, 0};
    uint8_t one = take_byte(&input);
    uint8_t many = take_byte(&input);
    size_t pattern_length = take_byte(&input);
    size_t taken = 0;
    const uint8_t* pattern_bytes = take_bytes(&input, pattern_length, &taken);
    std::vector<uint8_t> pattern(pattern_bytes, pattern_bytes + taken);
    std::vector<uint8_t> title(input.data + input.at, input.data + input.size);

    char* exact_pattern = heap_copy<char>(pattern.data(), pattern.size());
    char* exact_title = heap_copy<char>(title.data(), title.size());
    char* exact_one = heap_copy<char>(&one, 1);
    char* exact_many = heap_copy<char>(&many, 1);
    int32_t result = wildcard_match(exact_pattern, uint32_t(pattern.size()), exact_title,
                                    uint32_t(title.size()), exact_one, exact_many);
    require(same_bytes(exact_pattern, pattern.data(), pattern.size()) &&
                same_bytes(exact_title, title.data(), title.size()) &&
                exact_one[0] == char(one) && exact_many[0] == char(many),
            "nothing is written");
    delete[] exact_pattern;
    delete[] exact_title;
    delete[] exact_one;
    delete[] exact_many;

    require(result == 0 || result == 8 || result == 4 || result == -1,
            "the result is 0, 8, 4 or -1");

    // The title as it is compared: leading blanks dropped, then trailing
    // blanks and NULs.
    size_t first = 0;
    while (first < title.size() && title[first] == BLANK)
        first++;
    size_t end = title.size();
    while (end > first && (title[end - 1] == BLANK || title[end - 1] == 0))
        end--;
    if (pattern.empty() || title.empty()) {
        require(result == -1, "an empty pattern or title gives -1");
        return 0;
    }
    if (first == title.size()) {
        require(result == 4, "a title of blanks only gives 4");
        return 0;
    }
    if (end == first) {
        require(result == -1, "a title of blanks and trailing NULs gives -1");
        return 0;
    }
    require(result == 0 || result == 8, "a usable title gives 0 or 8");
    bool matched = result == 0;
    const uint8_t* compared = title.data() + first;
    size_t compared_length = end - first;

    bool has_one = holds_byte(pattern, one);
    bool has_many = holds_byte(pattern, many);
    if (!has_one && !has_many) {
        require(matched == (compared_length == pattern.size() &&
                            same_bytes(compared, pattern.data(), pattern.size())),
                "a pattern without wildcards matches exactly the equal title");
        return 0;
    }
    if (one == many)
        return 0;
    bool only_stars = true;
    for (uint8_t byte : pattern)
        only_stars = only_stars && byte == many;
    if (only_stars)
        require(matched, "many-character wildcards alone match every usable title");
    if (!has_many) {
        bool fits = compared_length == pattern.size();
        for (size_t i = 0; fits && i < pattern.size(); i++)
            fits = pattern[i] == one || pattern[i] == compared[i];
        require(matched == fits,
                "without many-character wildcards, byte for byte with one for any");
    }
    bool globbed = glob(pattern, compared, compared_length, one, many);
    if (matched)
        require(globbed, "never looser than glob(7)");
    if (!glob_rules_apply(pattern, one, many))
        require(matched == globbed,
                "without the shapes of the two fixed rules, exactly glob(7)");
    return 0;
}
