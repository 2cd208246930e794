// The matcher's contract as a table: each row is a pattern, a title, the
// result, and what the row shows. The lengths passed are the true lengths.
#include <gtest/gtest.h>

#include <string>

#include "match/wildcard_match.h"

namespace {

// One call and its result. In these tables 0 is a match and 8 is no match; 4 and -1 are checked
// without a table, in UnusableCallsAndBlankTitles.
struct MatchRow {
    std::string pattern;
    std::string title;
    int32_t expected;
    const char* shows;
};

// Takes both lengths from the strings, so a NUL inside a std::string counts as a byte and is
// passed on. The wildcard characters default to the usual pair.
int32_t match(const std::string& pattern, const std::string& title,
              const char* one = "?", const char* many = "*")
{
    return wildcard_match(pattern.data(), uint32_t(pattern.size()), title.data(),
                          uint32_t(title.size()), one, many);
}

void expect_rows(const std::vector<MatchRow>& rows)
{
    // EXPECT_EQ lets the remaining rows run after a failure, and the brackets in the message make
    // leading and trailing blanks visible.
    for (const MatchRow& row : rows)
        EXPECT_EQ(match(row.pattern, row.title), row.expected)
            << "[" << row.pattern << "] against [" << row.title << "]: "
            << row.shows;
}

TEST(WildcardMatch, LiteralBytesAndBlanks)
{
    // Trimming applies to the title alone: "   ABC   " equals ABC, while the blank in " ABC" as a
    // pattern must find a byte of its own.
    expect_rows({
        {"ABC", "ABC", 0, "equal bytes"},
        {"ABC", "ABD", 8, "one byte differs"},
        {"AB", "ABC", 8, "pattern used up while title bytes are left"},
        {"ABC", "AB", 8, "early length test"},
        {"ABC", "   ABC   ", 0, "leading and trailing blanks are dropped"},
        {" ABC", "ABC", 8, "blanks in the pattern are ordinary bytes"},
        {"A B", "A  B", 8, "one blank in the pattern, two in the title"},
        {"ABC", "  AB", 8, "the title runs out inside a literal run"},
        {"A\tB", "A\tB", 0, "a tab is an ordinary byte"},
        {"ABC", "\tABC", 8, "only 0x20 is trimmed"},
    });
}

TEST(WildcardMatch, OneCharacterWildcard)
{
    expect_rows({
        {"?", "A", 0, "one-character wildcard"},
        {"?", "AB", 8, "it stands for one byte, not two"},
        {"?BC", "ABC", 0, "wildcard run at the start"},
        {"A?C", "ABC", 0, "wildcard inside a literal run"},
        {"A??", "AB", 8, "a one-character wildcard needs a title byte"},
        {"A??", " AA", 8, "a leading blank changes nothing"},
        {"AB?", "AB", 8, "early length test"},
        {"AB?", " AB", 8, "one leading blank passes 6a; a Q is left"},
        {"AB??", "  AB", 8, "the same with two blanks and two Qs"},
        {"WHAT?", "WHAT?", 0, "a title byte equal to Q compares equal"},
    });
}

TEST(WildcardMatch, ManyCharacterWildcard)
{
    // Stars cut the pattern into segments. In "A*B*C" against ABBC, A is held at the start, C at
    // the end, and B is placed between them with one byte skipped.
    expect_rows({
        {"*", "X", 0, "a lone many-character wildcard"},
        {"AB*", "AB", 0, "a final star takes nothing"},
        {"AB*", "ABXYZ", 0, "or anything"},
        {"*BC", "ABC", 0, "last segment anchored at the end"},
        {"*BC", "ABCD", 8, "last segment not at the end"},
        {"*B*", "ABC", 0, "middle segment"},
        {"*X*", "ABC", 8, "middle segment nowhere in the title"},
        {"A*B*C", "ABBC", 0, "first, middle and last segment"},
        {"*AB*AB", "AB", 8, "segments may not overlap"},
        {"*A?", "AB", 0, "one-character wildcard in the last segment"},
        {"*A?", "A", 8, "it needs its own title byte"},
        {"*A?BC", "BC", 8, "the last segment may not reach before t"},
        {"MAIL*", "Mail - Inbox", 8, "the matcher itself does not fold case"},
        {"MAIL*", "MAIL - INBOX", 0, "upper-cased by the caller, it matches"},
        {"**X", "ABX", 0, "stars in a row collapse"},
    });
}

// Both rules that differ from glob(7): each row here would match as a glob.
TEST(WildcardMatch, FixedRulesStricterThanGlob)
{
    // A Q directly after a star takes the next title byte and does not slide. In "*?" against AB
    // it takes A, and the B left over makes the result 8.
    expect_rows({
        {"?*", "A", 0, "title used up in 4a with one star left"},
        {"?**", "A", 8, "... with two stars left"},
        {"*?", "A", 0, "star followed by a final Q"},
        {"*?", "AB", 8, "the Q does not float to the end"},
        {"A*?", "ABC", 8, "the same after a first segment"},
        {"*?B", "XAB", 0, "Q after a star takes the byte at t"},
        {"*?*", "AB", 0, "Q between two stars"},
        {"*AB?*", "XAB", 8, "a middle segment must lie inside the title"},
        {"*A?*", "A", 8, "no placement for the middle segment; 6a fails"},
        {"*A?*", "  A", 8, "two leading blanks; 6b finds a Q left"},
    });
}

TEST(WildcardMatch, UnusableCallsAndBlankTitles)
{
    // A title of blanks alone has its own result, 4, even for a lone star that would accept
    // anything.
    EXPECT_EQ(match("A", "   "), 4);
    EXPECT_EQ(match("*", " "), 4);
    EXPECT_EQ(match("", "ABC"), -1);
    EXPECT_EQ(match("A", ""), -1);
    // The explicit length is needed because a string built from the literal alone would stop at
    // the first NUL and be empty.
    EXPECT_EQ(match("A", std::string("\0\0", 2)), -1);
    EXPECT_EQ(wildcard_match(nullptr, 1, "A", 1, "?", "*"), -1);
    EXPECT_EQ(wildcard_match("A", 1, nullptr, 1, "?", "*"), -1);
    EXPECT_EQ(wildcard_match("A", 1, "A", 1, nullptr, "*"), -1);
    EXPECT_EQ(wildcard_match("A", 1, "A", 1, "?", nullptr), -1);
}

TEST(WildcardMatch, TrailingNulIsTrimmed)
{
    // The length of 3 counts the NUL, so the matcher itself has to drop it before AB can equal AB.
    EXPECT_EQ(match("AB", std::string("AB\0", 3)), 0);
}

TEST(WildcardMatch, OtherWildcardCharacters)
{
    // With % and # passed in, ? and * lose their meaning: "A*C" no longer matches ABC, and "A*"
    // matches only because the title holds the same star.
    EXPECT_EQ(match("A%C", "ABC", "%", "#"), 0);
    EXPECT_EQ(match("#C", "ABC", "%", "#"), 0);
    EXPECT_EQ(match("A*C", "ABC", "%", "#"), 8);
    EXPECT_EQ(match("A?C", "A?C", "%", "#"), 0);
    EXPECT_EQ(match("A*", "A*", "%", "#"), 0);
}

// Only the bytes the lengths name are read: a pattern or title cut out of a
// longer buffer matches as the cut, and ASan sees no read past it.
TEST(WildcardMatch, ReadsOnlyTheGivenLengths)
{
    // The buffers differ only in their third byte, which a length of 2 leaves out.
    EXPECT_EQ(wildcard_match("ABX", 2, "ABY", 2, "?", "*"), 0);
    // The Q after B needs a third title byte. The literal has its NUL there, so a matcher that
    // read past the length could take it and report a match.
    EXPECT_EQ(wildcard_match("*B?", 3, "AB", 2, "?", "*"), 8);
    for (const char* pattern : {"?", "*", "A*", "*A", "*?*", "??*", "*A?*"}) {
        for (const char* text : {"A", "AB", " A ", "BA"}) {
            std::string p(pattern), t(text);
            // The copies have no terminator and no spare room, unlike the buffers of a
            // std::string, so a read one byte too far leaves the allocation. The result must equal
            // that of match on the same bytes, whatever it is.
            auto* exact_p = new char[p.size()];
            auto* exact_t = new char[t.size()];
            memcpy(exact_p, p.data(), p.size());
            memcpy(exact_t, t.data(), t.size());
            EXPECT_EQ(wildcard_match(exact_p, uint32_t(p.size()), exact_t,
                                     uint32_t(t.size()), "?", "*"),
                      match(p, t));
            delete[] exact_p;
            delete[] exact_t;
        }
    }
}

}  // namespace
