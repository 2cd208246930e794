// The console program's words: how they become a pattern and a check-only
// flag, and which exit code each outcome gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/kova_main.h"
#include "cli/request_from_words.h"
#include "platform/backends/double/switch_list_double.h"
#include "tests/unit/stderr_capture.h"

namespace {

// The pattern and the flag are compared only when the verdict is WORDS_REQUEST.
struct WordsRow {
    // Pointers only, so the text must outlive the row: literals and the constants below do, the
    // c_str() of a temporary string would not.
    std::vector<const char*> words;
    WordsVerdict verdict;
    std::string pattern;
    bool check_only;
};

// The lengths sit at the limit of 63 bytes: 63 fits and 64 does not. Two HALF words joined by a
// blank make 31 + 1 + 31 = 63, and an empty third word still adds its blank, which makes 64.
const std::string LONGEST(63, 'x');
const std::string LONGEST_UPPER(63, 'X');
const std::string TOO_LONG(64, 'x');
const std::string HALF(31, 'a');

// Words are joined by one blank each and put in upper case. The first word that holds "/r" in
// either case, anywhere in it, sets the flag and is dropped whole with all words after it. So "x",
// "X/RAY", "y" gives "X", and a word too long after "/r" does no harm.
TEST(RequestFromWords, Table)
{
    const WordsRow rows[] = {
        {{}, WORDS_NONE, "", false},
        {{"mail*"}, WORDS_REQUEST, "MAIL*", false},
        {{"/r"}, WORDS_REQUEST, "", true},
        {{"editor", "/r"}, WORDS_REQUEST, "EDITOR", true},
        {{"editor", "/R"}, WORDS_REQUEST, "EDITOR", true},
        {{"/r", "editor"}, WORDS_REQUEST, "", true},
        {{"Mail/Reader"}, WORDS_REQUEST, "", true},
        {{"x", "X/RAY", "y"}, WORDS_REQUEST, "X", true},
        {{"a", "/ROFF"}, WORDS_REQUEST, "A", true},
        {{"a/", "b"}, WORDS_REQUEST, "A/ B", false},
        {{"my", "task"}, WORDS_REQUEST, "MY TASK", false},
        {{"*"}, WORDS_REQUEST, "*", false},
        {{"*", "/r"}, WORDS_REQUEST, "*", true},
        {{"*", "*"}, WORDS_REQUEST, "* *", false},
        {{""}, WORDS_REQUEST, "", false},
        {{"a", "", "b"}, WORDS_REQUEST, "A  B", false},
        {{"ends ", "in blank "}, WORDS_REQUEST, "ENDS  IN BLANK ", false},
        {{"caf\xe9"}, WORDS_REQUEST, "CAF\xe9", false},
        {{LONGEST.c_str()}, WORDS_REQUEST, LONGEST_UPPER, false},
        {{LONGEST.c_str(), "/r"}, WORDS_REQUEST, LONGEST_UPPER, true},
        {{HALF.c_str(), HALF.c_str()}, WORDS_REQUEST,
         std::string(31, 'A') + " " + std::string(31, 'A'), false},
        {{TOO_LONG.c_str()}, WORDS_TOO_LONG, "", false},
        {{HALF.c_str(), HALF.c_str(), ""}, WORDS_TOO_LONG, "", false},
        {{TOO_LONG.c_str(), "/r"}, WORDS_TOO_LONG, "", true},
        {{"/r", TOO_LONG.c_str()}, WORDS_REQUEST, "", true},
    };
    for (const WordsRow& row : rows) {
        std::string shown;
        for (const char* word : row.words)
            shown += std::string("[") + word + "]";
        char pattern[PATTERN_MAX + 1];
        // No pattern here has 99 bytes, so a call that leaves the length unset fails its row.
        uint32_t length = 99;
        bool check_only = false;
        WordsVerdict verdict =
            request_from_words(int(row.words.size()), row.words.data(), pattern,
                               &length, &check_only);
        EXPECT_EQ(verdict, row.verdict) << shown;
        if (verdict != WORDS_REQUEST)
            continue;
        // Reads up to the NUL, so with the next check the NUL and the returned length must agree.
        EXPECT_EQ(std::string(pattern), row.pattern) << shown;
        EXPECT_EQ(length, row.pattern.size()) << shown;
        EXPECT_EQ(check_only, row.check_only) << shown;
    }
}

// Puts the program's name in front, as argv[0]. No null pointer follows the last word, so only the
// count marks the end.
int run_kova(std::vector<const char*> words)
{
    words.insert(words.begin(), "kova");
    return kova_main(int(words.size()), words.data());
}

// The list's only entry: its title matches "mail*" and not "news*".
const DoubleEntry MAIL = {0x22, SWL_JUMPABLE, "Mail - Inbox"};

TEST(KovaMain, ExitCodes)
{
    struct Row {
        std::vector<const char*> words;
        uint32_t switch_result;
        int exit_code;
    };
    // A check-only run gives 1 for a match, a switch that works gives 0, and no match or a failed
    // switch gives 2. The pattern "*" gives 0 with "/r" too.
    const Row rows[] = {
        {{"mail*"}, 0, 0},
        {{"mail*"}, 1, 2},
        {{"mail*", "/r"}, 0, 1},
        {{"news*", "/r"}, 0, 2},
        {{"news*"}, 0, 2},
        {{"/r"}, 0, 2},
        {{"*"}, 0, 0},
        {{"*", "/r"}, 0, 0},
        {{"*"}, 1, 2},
    };
    for (const Row& row : rows) {
        double_reset(&MAIL, 1);
        // Set after the reset, so that the reset cannot undo it.
        double_script().switch_result = row.switch_result;
        EXPECT_EQ(run_kova(row.words), row.exit_code)
            << row.words[0] << " (" << row.words.size() << " words)";
    }
}

TEST(KovaMain, NoWordWritesTheUsageBoxOnly)
{
    double_reset(&MAIL, 1);
    StderrCapture capture = stderr_capture_begin();
    int exit_code = run_kova({});
    std::vector<std::string> writes = stderr_capture_end(capture);
    EXPECT_EQ(exit_code, 2);
    // The capture keeps one string per write, so this counts writes, and it guards writes[1]
    // below.
    ASSERT_EQ(writes.size(), 15u);
    EXPECT_NE(writes[1].find("KOVA REXX"), std::string::npos);
    EXPECT_EQ(double_record().call_count, 0u);
}

TEST(KovaMain, TooLongPatternTouchesNothing)
{
    double_reset(&MAIL, 1);
    StderrCapture capture = stderr_capture_begin();
    EXPECT_EQ(run_kova({TOO_LONG.c_str()}), 2);
    // The pattern is refused without a message; only the exit code tells.
    EXPECT_TRUE(stderr_capture_end(capture).empty());
    EXPECT_EQ(double_record().call_count, 0u);
}

// One empty word is a request with an empty pattern, unlike no word at all. Both exit with 2, so
// the call count tells them apart.
TEST(KovaMain, EmptyPatternStillReadsTheList)
{
    double_reset(&MAIL, 1);
    EXPECT_EQ(run_kova({""}), 2);
    EXPECT_EQ(double_record().call_count, 1u);  // the copy, no switch
}

}  // namespace
