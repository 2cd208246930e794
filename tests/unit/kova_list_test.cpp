// kova-list's pure parts and its listing over the scripted desktop: the
// visible form of a title, the entry it marks for kova's words, and that
// a list that cannot be read is told apart from an empty one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "list/kova_list_main.h"
#include "list/list_texts.h"
#include "list/visible_text.h"
#include "list/window_pick.h"
#include "platform/backends/double/switch_list_double.h"
#include "platform/backends/x11/x11_texts.h"
#include "tests/unit/heap_in_use.h"

namespace {

std::string visible(const std::string& text)
{
    char* bytes = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&bytes, &size);
    visible_write(out, text.data(), text.size());
    fclose(out);
    std::string written(bytes, size);
    free(bytes);
    return written;
}

// A title as a failure message shows it: every byte that is not printable
// ASCII as \xNN.
std::string shown(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        char escaped[8];
        snprintf(escaped, sizeof escaped, "\\x%02x", c);
        out += c >= 0x20 && c < 0x7F ? std::string(1, char(c)) : escaped;
    }
    return out;
}

TEST(VisibleText, ControlCharactersAreEscapedAndTheRestKept)
{
    struct Row {
        std::string title;
        std::string printed;
    } rows[] = {
        // C0 controls and DEL: a terminal acts on them
        {"Esc \x1b[31mred", "Esc \\x1b[31mred"},
        {"tab\there, bell\a", "tab\\x09here, bell\\x07"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"line\nbreak\rreturn", "line\\x0abreak\\x0dreturn"},
        {"del\x7f", "del\\x7f"},
        // C1 controls, two bytes in UTF-8: CSI and NEL
        {"csi \xc2\x9b" "2J", "csi \\xc2\\x9b2J"},
        {"\xc2\x85" "next", "\\xc2\\x85next"},
        {"\xc2\x80 \xc2\x9f", "\\xc2\\x80 \\xc2\\x9f"},
        // the backslash, so that a printed escape is never the title's own text
        {"C:\\dir \\x1b", "C:\\\\dir \\\\x1b"},
        // bytes that start no well-formed character, one escape each
        {"caf\xe9", "caf\\xe9"},
        {"\x9b" "alone", "\\x9balone"},
        {"cut \xe2\x82", "cut \\xe2\\x82"},
        {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        // printable text as it stands, whatever its script
        {"Mail - Inbox", "Mail - Inbox"},
        {"caf\xc3\xa9 \xc2\xa0nbsp", "caf\xc3\xa9 \xc2\xa0nbsp"},
        {"\xe2\x82\xac 5, \xf0\x9f\x93\xa7 mail", "\xe2\x82\xac 5, \xf0\x9f\x93\xa7 mail"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(visible(row.title), row.printed) << shown(row.title);
}

std::string shell_word(const std::string& text)
{
    char* bytes = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&bytes, &size);
    shell_word_write(out, text.data(), text.size());
    fclose(out);
    std::string written(bytes, size);
    free(bytes);
    return written;
}

// What a shell makes of word on a command line: the bytes of the one
// argument it gives.
std::string shell_reads(const char* shell, const std::string& word)
{
    setenv("KOVA_TEST_WORD", word.c_str(), 1);
    std::string command = std::string(shell) + " -c 'eval \"printf %s $KOVA_TEST_WORD\"'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string read;
    char buffer[256];
    for (size_t got; pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        read.append(buffer, got);
    if (pipe)
        pclose(pipe);
    unsetenv("KOVA_TEST_WORD");
    return read;
}

// The pattern as kova-list's texts print it: one word that the shell
// reads back as the bytes typed (sh for '...', bash for $'...'), and that
// sends no control character to the terminal.
TEST(ShellWord, PastesBackAsTheBytesTyped)
{
    struct Row {
        std::string text;
        std::string word;
    } rows[] = {
        // single quotes, whatever the bytes mean to a shell
        {"mail*", "'mail*'"},
        {"Mail - Inbox", "'Mail - Inbox'"},
        {"a\"b*", "'a\"b*'"},
        {"$HOME `ls` !! ~ #x ; & | < > ( ) [x] ?", "'$HOME `ls` !! ~ #x ; & | < > ( ) [x] ?'"},
        {"C:\\dir \\x1b", "'C:\\dir \\x1b'"},
        {"caf\xc3\xa9 \xe2\x82\xac", "'caf\xc3\xa9 \xe2\x82\xac'"},
        {"", "''"},
        // a quote closes them, is escaped and opens them again
        {"it's", "'it'\\''s'"},
        {"'", "''\\'''"},
        {"''x", "''\\'''\\''x'"},
        // control characters and bytes that start no UTF-8 character: $'...'
        {"esc\x1b[1m", "$'esc\\x1b[1m'"},
        {"tab\there's \\", "$'tab\\x09here\\'s \\\\'"},
        {"csi \xc2\x9b", "$'csi \\xc2\\x9b'"},
        {"caf\xe9", "$'caf\\xe9'"},
        {"line\nnext", "$'line\\x0anext'"},
        // a hex digit right after an escape is no part of it
        {"\x1b" "b2", "$'\\x1b'$'b2'"},
        {"\x7f" "F", "$'\\x7f'$'F'"},
    };
    for (const Row& row : rows) {
        std::string word = shell_word(row.text);
        EXPECT_EQ(word, row.word) << shown(row.text);
        EXPECT_TRUE(visible_as_it_stands(word.data(), word.size()))
            << shown(row.text) << ": a control character sent";
        const char* shell = word[0] == '$' ? "bash" : "sh";
        EXPECT_EQ(shell_reads(shell, word), row.text) << shown(row.text) << " in " << shell;
    }
}

// A Window List copy of entries as the desktop would give them.
struct Entry {
    HSWITCH hswitch;
    uint32_t fbJump;
    const char* title;
};

std::vector<unsigned char> block_of(const std::vector<Entry>& entries)
{
    std::vector<unsigned char> block(SWBLOCK_HEADER_SIZE + entries.size() * SWENTRY_SIZE);
    for (size_t i = 0; i < entries.size(); i++) {
        SWENTRY entry{};
        entry.hswitch = entries[i].hswitch;
        entry.swctl.fbJump = entries[i].fbJump;
        strncpy(entry.swctl.szSwtitle, entries[i].title, MAXNAMEL);
        memcpy(block.data() + SWBLOCK_HEADER_SIZE + i * SWENTRY_SIZE, &entry, sizeof entry);
    }
    return block;
}

const std::vector<Entry> WINDOWS = {
    {0x11, SWL_NOTJUMPABLE, "Mail - Panel"},
    {0x22, SWL_JUMPABLE, "Mail - Inbox"},
    {0x33, SWL_JUMPABLE, "mail - drafts"},
    {0x44, SWL_JUMPABLE | SWL_NOTJUMPABLE, "Editor - notes.txt"},
};

TEST(WindowPick, MarksWhatKovaWouldSwitchTo)
{
    struct Row {
        const char* what;
        std::vector<std::string> words;  // after the program's name
        HSWITCH own;                     // what the desktop names kova-list's own
        PickKind kind;
        uint32_t index;
    } rows[] = {
        // the first jumpable match in list order, the words joined as kova joins them
        {"two match: the first", {"mail*"}, 0, PICK_MATCH, 1},
        {"case folded", {"MAIL", "-", "DRAFTS"}, 0, PICK_MATCH, 2},
        {"a check finds the same", {"*drafts", "/r"}, 0, PICK_MATCH, 2},
        {"any jumpable bit", {"editor*"}, 0, PICK_MATCH, 3},
        // not jumpable, no match
        {"only the unjumpable matches", {"*panel"}, 0, PICK_NO_MATCH, 0},
        {"no match", {"news*"}, 0, PICK_NO_MATCH, 0},
        {"a prefix without *", {"mail"}, 0, PICK_NO_MATCH, 0},
        {"empty: /r ends the pattern", {"/r", "mail*"}, 0, PICK_NO_MATCH, 0},
        {"empty word", {""}, 0, PICK_NO_MATCH, 0},
        // the words' own limits
        {"no words", {}, 0, PICK_NOTHING_ASKED, 0},
        {"too long", {std::string(40, 'a'), std::string(23, 'b')}, 0, PICK_TOO_LONG, 0},
        {"63 characters", {std::string(40, 'm'), std::string(22, '*')}, 0, PICK_NO_MATCH, 0},
        // a lone * is kova's own window, whatever the list's titles
        {"own window", {"*"}, 0x33, PICK_OWN, 2},
        {"own window, check", {"*", "/r"}, 0x22, PICK_OWN, 1},
        {"own window not listed", {"*"}, 0x99, PICK_OWN_UNLISTED, 0},
        {"no own window", {"*"}, 0, PICK_NO_OWN, 0},
        {"two stars are a search", {"**"}, 0x33, PICK_MATCH, 1},
        {"two words of stars are a search", {"*", "*"}, 0x33, PICK_MATCH, 1},
    };
    std::vector<unsigned char> block = block_of(WINDOWS);
    for (const Row& row : rows) {
        std::vector<const char*> argv = {"kova-list"};
        for (const std::string& word : row.words)
            argv.push_back(word.c_str());
        char pattern[PATTERN_MAX + 1];
        uint32_t length = 0;
        bool check_only = false;
        WordsVerdict words = request_from_words(int(argv.size()) - 1, argv.data() + 1, pattern,
                                                &length, &check_only);
        WindowPick pick =
            window_pick(words, pattern, length, block.data(), uint32_t(WINDOWS.size()), row.own);
        EXPECT_EQ(pick.kind, row.kind) << row.what;
        if (row.kind == PICK_MATCH || row.kind == PICK_OWN) {
            EXPECT_EQ(pick.index, row.index) << row.what;
        }
    }
}

struct Listed {
    int exit_code;
    std::string out, err;
};

Listed list(std::vector<const char*> words)
{
    words.insert(words.begin(), "kova-list");
    char* out = nullptr;
    char* err = nullptr;
    size_t out_size = 0, err_size = 0;
    FILE* out_file = open_memstream(&out, &out_size);
    FILE* err_file = open_memstream(&err, &err_size);
    size_t before = heap_in_use();
    int code = list_windows(int(words.size()), words.data(), out_file, err_file);
    EXPECT_EQ(heap_in_use(), before);
    fclose(out_file);
    fclose(err_file);
    Listed listed = {code, std::string(out, out_size), std::string(err, err_size)};
    free(out);
    free(err);
    return listed;
}

const DoubleEntry TWO[] = {
    {0x11, SWL_JUMPABLE, "Mail - Inbox", SWL_VISIBLE},
    {0x22, SWL_NOTJUMPABLE, "Panel", SWL_INVISIBLE},
};

// The list's entries, the route that served, and the exit code: a list
// that could not be read is the desktop not answering (2), an empty one
// is listed (0), and neither switches.
TEST(ListWindows, AFailedReadIsNoEmptyList)
{
    struct Row {
        const char* what;
        bool unreachable;
        bool list_fails;
        uint32_t count;
        int exit_code;
        const char* out;  // all of it, or for exit code 2 nothing
        const char* err;  // a part of it
    } rows[] = {
        {"listed", false, false, 2, 0,
         "desktop: X11, EWMH window manager, DISPLAY=:9\n"
         "  jumpable visible     pid  title\n"
         "> yes      yes           -  Mail - Inbox\n"
         "  no       no            -  Panel\n"
         "kova 'mail*' switches to the window marked >.\n",
         ""},
        {"an empty list", false, false, 0, 0,
         "desktop: X11, EWMH window manager, DISPLAY=:9\n"
         "  jumpable visible     pid  title\n"
         "  (no windows)\n"
         "No jumpable window's title matches 'mail*': kova answers ERROR (exit status 2).\n",
         ""},
        {"the list fails", false, true, 2, 2, "", "the desktop stopped answering"},
        {"no desktop opens", true, false, 2, 2, "", "the desktop stopped answering"},
    };
    setenv("DISPLAY", ":9", 1);
    for (const Row& row : rows) {
        double_reset(TWO, row.count);
        double_script().route = &X11_EWMH_ROUTE;
        double_script().unreachable = row.unreachable;
        double_script().list_fails = row.list_fails;
        Listed listed = list({"mail*"});
        EXPECT_EQ(listed.exit_code, row.exit_code) << row.what;
        EXPECT_EQ(listed.out, row.out) << row.what;
        EXPECT_NE(listed.err.find(row.err), std::string::npos) << row.what << ": " << listed.err;
        for (uint32_t i = 0; i < double_record().call_count; i++)
            EXPECT_NE(double_record().calls[i].kind, CALL_SWITCH) << row.what;
    }
    unsetenv("DISPLAY");
}

// The line after the list names the pattern as the words gave it, before
// kova upper-cases it, as one shell word; the limit is in bytes.
TEST(ListWindows, TheVerdictNamesThePatternAsTyped)
{
    struct Row {
        std::vector<const char*> words;
        const char* verdict;
    } rows[] = {
        {{"mail*"}, "kova 'mail*' switches to the window marked >.\n"},
        {{"MAIL", "-", "inbox"}, "kova 'MAIL - inbox' switches to the window marked >.\n"},
        {{"mail*", "/r", "more"},
         "kova 'mail*' /r finds the window marked > and answers READY (exit status 1).\n"},
        {{"it's", "a\"b*"},
         "No jumpable window's title matches 'it'\\''s a\"b*': kova answers ERROR (exit status 2).\n"},
        {{"esc\x1b*"},
         "No jumpable window's title matches $'esc\\x1b*': kova answers ERROR (exit status 2).\n"},
        {{"--", "--help"},
         "No jumpable window's title matches '--help': kova answers ERROR (exit status 2).\n"},
        {{"-", "x"}, "No jumpable window's title matches '- x': kova answers ERROR (exit status 2).\n"},
        {{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
         "The words make a pattern of more than 63 bytes, which kova refuses: ERROR\n"
         "(exit status 2).\n"},
    };
    setenv("DISPLAY", ":9", 1);
    for (const Row& row : rows) {
        double_reset(TWO, 2);
        double_script().route = &X11_EWMH_ROUTE;
        Listed listed = list(row.words);
        EXPECT_EQ(listed.exit_code, 0) << row.words[0];
        size_t after = listed.out.rfind("  Panel\n");
        ASSERT_NE(after, std::string::npos) << listed.out;
        EXPECT_EQ(listed.out.substr(after + 8), row.verdict) << row.words[0];
    }
    unsetenv("DISPLAY");
}

// kova-list's own options come before the pattern's words, and none but
// --titles asks the desktop; --titles lists the jumpable titles alone, and
// without a desktop nothing, on either stream.
TEST(ListWindows, OptionsComeBeforeTheWords)
{
    struct Row {
        std::vector<const char*> words;
        int exit_code;
        const char* out;  // a part of it; "" for nothing at all
        const char* err;  // a part of it; "" for nothing at all
        bool asks_the_desktop;
    } rows[] = {
        {{"--help"}, 0, "Usage: kova-list [--] [PATTERN [WORD...] [/r]]\n", "", false},
        {{"-h", "mail*"}, 0, "  --titles    print the titles", "", false},
        {{"--titles", "--help"}, 0, "Usage: kova-list", "", false},
        {{"--version"}, 0, "kova-list (kova) " KOVA_VERSION "\n", "", false},
        {{"-x"}, 2, "",
         "kova-list: no option '-x'. A pattern that starts with - comes after --:\n"
         "    kova-list -- '-x'\n",
         false},
        {{"--titles", "mail*"}, 2, "", "--titles takes no words, and 'mail*' is one", false},
        {{"--titles"}, 0, "Mail - Inbox\n", "", true},
        {{"--"}, 0, "  jumpable visible     pid  title\n", "", true},
        {{"mail*", "--help"}, 0, "matches 'mail* --help'", "", true},
    };
    setenv("DISPLAY", ":9", 1);
    for (const Row& row : rows) {
        double_reset(TWO, 2);
        double_script().route = &X11_EWMH_ROUTE;
        Listed listed = list(row.words);
        EXPECT_EQ(listed.exit_code, row.exit_code) << row.words[0];
        if (row.out[0]) {
            EXPECT_NE(listed.out.find(row.out), std::string::npos)
                << row.words[0] << ": " << listed.out;
        } else {
            EXPECT_EQ(listed.out, "") << row.words[0];
        }
        if (row.err[0]) {
            EXPECT_NE(listed.err.find(row.err), std::string::npos)
                << row.words[0] << ": " << listed.err;
        } else {
            EXPECT_EQ(listed.err, "") << row.words[0];
        }
        EXPECT_EQ(double_record().call_count > 0, row.asks_the_desktop) << row.words[0];
    }
    // --titles: exactly the jumpable titles, and without a desktop nothing.
    double_reset(TWO, 2);
    double_script().route = &X11_EWMH_ROUTE;
    EXPECT_EQ(list({"--titles"}).out, "Mail - Inbox\n");
    double_reset(TWO, 2);
    double_script().unreachable = true;
    Listed none = list({"--titles"});
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_EQ(none.out + none.err, "");
    unsetenv("DISPLAY");
}

// An unset variable shows as (unset), and in the text's own parentheses
// as unset, never in two.
TEST(ListTexts, AnUnsetVariableInParentheses)
{
    setenv("DISPLAY", ":9", 1);
    unsetenv("XAUTHORITY");
    char* bytes = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&bytes, &size);
    step_write(out, &X11_REFUSED, nullptr, 0);
    fclose(out);
    unsetenv("DISPLAY");
    std::string text(bytes, size);
    free(bytes);
    EXPECT_NE(text.find("XAUTHORITY names (unset)"), std::string::npos) << text;
    EXPECT_EQ(text.find("(("), std::string::npos) << text;
}

}  // namespace
