// The pure parts of the KDE script route: which values may reach the
// script's text, the script's name, and the Window List from the script's
// records (their reading, jumpability, visibility, order and handles).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/kwin_script/kwin_script_list.h"
#include "platform/backends/kwin_script/kwin_script_secret.h"
#include "platform/backends/kwin_script/kwin_script_text.h"

namespace {

// A window id in the form the parser takes: braces around hex digits and dashes, 38 bytes in all.
// RecordsRead puts it at the front of its records and expects it back unchanged.
constexpr char ID[] = "{de6c6846-03c5-4e11-9446-100cffc0d2b7}";
// 32 lower-case hex digits, so 33 bytes with the NUL. The secret's test copies
// KWIN_SCRIPT_SECRET_ROOM bytes out of this array, so that room may not grow past its size.
constexpr char SECRET[] = "0123456789abcdef0123456789abcdef";

// Builds the script's text and returns it as a string. A returned length of 0 gives an empty
// string, which is how the tests below see that a value was refused.
std::string text_of(const char* unique_name, const char* script_name,
                    const char* secret = SECRET)
{
    // The room is asked of the code under test, so the buffer follows the size of the script's
    // text without a number to keep in step here.
    std::vector<char> text(kwin_script_text_room());
    size_t length =
        kwin_script_text(unique_name, script_name, secret, text.data(), text.size());
    return std::string(text.data(), length);
}

// Values that would change what the script does, or where it answers, if
// they reached its text: each is refused, and no text is made.
TEST(KwinScriptText, ValuesOutsideTheirFormAreRefused)
{
    // Each refused row differs from the plain one in a single value, so a failure points at the
    // check for that value alone. Keep to this when adding rows: with two faults in a row, one
    // check could be lost unnoticed behind the other.
    struct {
        const char* fault;
        const char* unique_name;
        const char* script_name;
        bool made;
        // Rows that leave out the last field get the well-formed SECRET, so only the rows about
        // the secret name one.
        const char* secret = SECRET;
    } rows[] = {
        {"plain values", ":1.42", "kova-7-1-42", true},
        {"a quote in the secret", ":1.42", "kova-7-1-42", false,
         "0123456789abcdef0123456789abcd\";"},
        {"a short secret", ":1.42", "kova-7-1-42", false, "0123456789abcdef"},
        {"a long secret", ":1.42", "kova-7-1-42", false, "0123456789abcdef0123456789abcdef0"},
        {"capitals in the secret", ":1.42", "kova-7-1-42", false,
         "0123456789ABCDEF0123456789abcdef"},
        {"an empty secret", ":1.42", "kova-7-1-42", false, ""},
        {"a well-known name for the bus", "org.kde.KWin", "kova-7-1-42", false},
        {"a quote in the bus name", ":1.42\";callDBus(", "kova-7-1-42", false},
        {"no digits after the dot", ":1.", "kova-7-1-42", false},
        {"no dot", ":142", "kova-7-1-42", false},
        {"a trailing newline", ":1.42\n", "kova-7-1-42", false},
        {"an empty bus name", "", "kova-7-1-42", false},
        {"a quote in the script name", ":1.42", "kova\"-7", false},
        {"capitals in the script name", ":1.42", "Kova-7", false},
        {"an empty script name", ":1.42", "", false},
        {"a blank in the script name", ":1.42", "kova 7", false},
    };
    for (const auto& row : rows) {
        std::string text = text_of(row.unique_name, row.script_name, row.secret);
        EXPECT_EQ(!text.empty(), row.made) << row.fault;
        // A refused row has no text to search, so its checks end with the emptiness test above.
        if (row.made) {
            // The search covers the whole statement with its quotes, semicolon and newline, so a
            // value that was cut, escaped or extended would not match. For the plain row the bus
            // line is: var KOVA_BUS = ":1.42";
            EXPECT_NE(text.find(std::string("var KOVA_SECRET = \"") + row.secret + "\";\n"),
                      std::string::npos) << row.fault;
            EXPECT_NE(text.find(std::string("var KOVA_BUS = \"") + row.unique_name + "\";\n"),
                      std::string::npos) << row.fault;
            EXPECT_NE(text.find(std::string("var KOVA_SCRIPT = \"") + row.script_name + "\";\n"),
                      std::string::npos) << row.fault;
            // the embedded script follows whole
            EXPECT_NE(text.find("callDBus(KOVA_BUS, KOVA_PATH, KOVA_INTERFACE, \"List\""),
                      std::string::npos) << row.fault;
        }
    }
}

// The secret tells kova's script from any other that KWin runs: drawn
// anew for each request, and only the same 32 digits count.
TEST(KwinScriptSecret, EachRequestsOwnAndOnlyItCounts)
{
    char first[KWIN_SCRIPT_SECRET_ROOM];
    char second[KWIN_SCRIPT_SECRET_ROOM];
    // These must stop the test on failure: the two buffers are not initialised, and the
    // comparisons below would read them.
    ASSERT_TRUE(kwin_script_secret_make(first));
    ASSERT_TRUE(kwin_script_secret_make(second));
    // With 32 hex digits, 128 bits, two independent draws are equal so rarely that a match means
    // the drawing is broken.
    EXPECT_STRNE(first, second);
    // Ties the maker to the form check: a secret that is drawn must be one that the script's text
    // accepts.
    EXPECT_EQ(text_of(":1.42", "kova-7-1-42", first).empty(), false) << "a made secret";

    // The wrong rows are near misses, so a comparison that stops early, looks at a prefix only or
    // ignores case would take one of them.
    struct {
        const char* given;
        bool same;
    } rows[] = {
        {SECRET, true},
        {"0123456789abcdef0123456789abcdee", false},  // the last digit
        {"1123456789abcdef0123456789abcdef", false},  // the first digit
        {"0123456789abcdef0123456789abcde", false},   // one short
        {"0123456789abcdef0123456789abcdef0", false}, // one more
        {"0123456789ABCDEF0123456789ABCDEF", false},
        {"", false},
        {nullptr, false},
    };
    char secret[KWIN_SCRIPT_SECRET_ROOM];
    memcpy(secret, SECRET, sizeof secret);
    for (const auto& row : rows)
        EXPECT_EQ(kwin_script_secret_same(row.given, secret), row.same)
            << (row.given ? row.given : "(null)");
    char none[KWIN_SCRIPT_SECRET_ROOM] = {};
    EXPECT_FALSE(kwin_script_secret_same("", none)) << "no secret made";
}

// A script's name is drawn for each request: "kova-" and 32 hex digits,
// never twice the same, and one that the script's text takes.
TEST(KwinScriptText, ScriptNamesDrawn)
{
    char first[KWIN_SCRIPT_NAME_ROOM];
    char second[KWIN_SCRIPT_NAME_ROOM];
    ASSERT_TRUE(kwin_script_name_make(first));
    ASSERT_TRUE(kwin_script_name_make(second));
    for (const char* name : {first, second}) {
        // Five bytes of "kova-" and two hex digits for each secret byte: 5 + 32 = 37.
        EXPECT_EQ(strlen(name), 5 + 2 * KWIN_SCRIPT_SECRET_BYTES) << name;
        EXPECT_EQ(strncmp(name, "kova-", 5), 0) << name;
        // strspn counts the run of lower-case hex digits after the prefix. Together with the
        // length above, a full run means that nothing else stands in the name.
        EXPECT_EQ(strspn(name + 5, "0123456789abcdef"), 2 * KWIN_SCRIPT_SECRET_BYTES) << name;
        EXPECT_FALSE(text_of(":1.42", name, SECRET).empty()) << name;
    }
    EXPECT_STRNE(first, second);
}

// Unlike the secret and the script's name, an id may hold capitals. A quote, a blank or a letter
// past f is refused. The longest id takes 64 bytes with its NUL.
TEST(KwinScriptText, WindowIds)
{
    struct {
        const char* id;
        bool valid;
    } rows[] = {
        {ID, true},
        {"{DE6C6846-03C5-4E11-9446-100CFFC0D2B7}", true},
        {"", false},
        {"{de6c6846\"}", false},
        {"{de6c6846 03c5}", false},
        {"{g}", false},
        // 63 bytes fit, 64 do not
        {"{0123456789012345678901234567890123456789012345678901234567890}", true},
        {"{01234567890123456789012345678901234567890123456789012345678901}", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(kwin_window_id_valid(row.id), row.valid) << row.id;
}

// One record of the script, "ID PID FLAGS", with its title.
TEST(KwinScriptList, RecordsRead)
{
    std::string id = ID;
    // When read is false, the fields after it are only fillers and are not compared. The flags
    // field is a set of letters in any order with at most one kind among them: "dtsma" is a dialog
    // with all four flags, "tsk" a dock with both skip flags, and "-" stands for no letter. The
    // long title goes in as 31 characters of two bytes, 62 bytes, and is listed as 30, 60 bytes.
    struct {
        const char* fault;
        std::string record;
        const char* title;
        bool read;
        uint32_t pid;
        WindowKind kind;
        uint32_t flags;
        const char* shown;  // the title as listed
    } rows[] = {
        {"plain", id + " 4242 n", "Mail", true, 4242, KIND_NORMAL, 0, "Mail"},
        {"a palette", id + " 0 u", "Panel", true, 0, KIND_UTILITY, 0, "Panel"},
        {"every flag", id + " 7 dtsma", "", true, 7, KIND_DIALOG,
         KWIN_SKIP_TASKBAR | KWIN_SKIP_SWITCHER | KWIN_MINIMIZED | KWIN_ACTIVE, ""},
        {"the kind after the flags", id + " 7 tsk", "x", true, 7, KIND_DOCK,
         KWIN_SKIP_TASKBAR | KWIN_SKIP_SWITCHER, "x"},
        {"no kind: one kova does not know", id + " 7 m", "x", true, 7, KIND_OTHER,
         KWIN_MINIMIZED, "x"},
        {"nothing at all", id + " 7 -", "x", true, 7, KIND_OTHER, 0, "x"},
        {"the largest pid", id + " 4294967295 k", "x", true, 4294967295u, KIND_DOCK, 0, "x"},
        {"a title cut at 60 bytes, at a character",
         id + " 1 n", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         true, 1, KIND_NORMAL, 0,
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
        // malformed: the window is not listed from it
        {"a pid too large", id + " 4294967296 n", "x", false, 0, KIND_NORMAL, 0, ""},
        {"a negative pid", id + " -1 n", "x", false, 0, KIND_NORMAL, 0, ""},
        {"an unknown flag", id + " 1 ntx", "x", false, 0, KIND_NORMAL, 0, ""},
        {"two kinds", id + " 1 nd", "x", false, 0, KIND_NORMAL, 0, ""},
        {"a kind's name", id + " 1 normal -", "x", false, 0, KIND_NORMAL, 0, ""},
        {"a field missing", id + " 1", "x", false, 0, KIND_NORMAL, 0, ""},
        {"a field too many", id + " 1 n -", "x", false, 0, KIND_NORMAL, 0, ""},
        {"a trailing blank", id + " 1 n ", "x", false, 0, KIND_NORMAL, 0, ""},
        {"two blanks", id + "  1 n", "x", false, 0, KIND_NORMAL, 0, ""},
        {"an id outside its form", "{a\"b} 1 n", "x", false, 0, KIND_NORMAL, 0, ""},
        {"empty", "", "x", false, 0, KIND_NORMAL, 0, ""},
    };
    for (const auto& row : rows) {
        // Left uninitialised, so its fields may be read only after a parse that succeeded.
        KwinScriptWindow window;
        EXPECT_EQ(kwin_window_parse(row.record.c_str(), row.title, &window), row.read)
            << row.fault;
        // Nothing is expected of the window after a refused record, and reading it here could read
        // bytes that were never set.
        if (!row.read)
            continue;
        EXPECT_STREQ(window.id, ID) << row.fault;
        EXPECT_EQ(window.pid, row.pid) << row.fault;
        EXPECT_EQ(window.kind, row.kind) << row.fault;
        // The whole word is compared, so a flag set in excess fails the row just as a missing one
        // does.
        EXPECT_EQ(window.flags, row.flags) << row.fault;
        EXPECT_STREQ(window.title, row.shown) << row.fault;
    }
}

// What a window's kind and state make of its entry, and the handles: the
// script's order, counted from 1.
TEST(KwinScriptList, Entries)
{
    constexpr uint32_t JUMP = SWL_JUMPABLE, NO_JUMP = SWL_NOTJUMPABLE;
    constexpr uint32_t VISIBLE = SWL_VISIBLE, INVISIBLE = SWL_INVISIBLE;
    // Two separate rules show in these rows. An entry is jumpable when its window is a normal one
    // or a dialog and has neither skip flag. It is invisible when KWIN_MINIMIZED is set, whatever
    // the kind, so a minimized normal window is jumpable and invisible, while a minimized dock is
    // neither jumpable nor visible.
    struct {
        const char* fault;
        WindowKind kind;
        uint32_t flags;
        uint32_t jump;
        uint32_t visibility;
    } rows[] = {
        {"a normal window", KIND_NORMAL, 0, JUMP, VISIBLE},
        {"a dialog", KIND_DIALOG, 0, JUMP, VISIBLE},
        {"the active one", KIND_NORMAL, KWIN_ACTIVE, JUMP, VISIBLE},
        {"minimized: invisible, still jumpable", KIND_NORMAL, KWIN_MINIMIZED, JUMP, INVISIBLE},
        {"skips the task bar", KIND_NORMAL, KWIN_SKIP_TASKBAR, NO_JUMP, VISIBLE},
        {"skips the switcher", KIND_DIALOG, KWIN_SKIP_SWITCHER, NO_JUMP, VISIBLE},
        {"a palette", KIND_UTILITY, 0, NO_JUMP, VISIBLE},
        {"a minimized panel", KIND_DOCK, KWIN_MINIMIZED, NO_JUMP, INVISIBLE},
        {"an on-screen display", KIND_OTHER, 0, NO_JUMP, VISIBLE},
    };
    // Filled in the order of the rows, so that index i means the same window in rows, windows and
    // entries.
    std::vector<KwinScriptWindow> windows;
    for (const auto& row : rows) {
        KwinScriptWindow window{};
        // The row's name serves as the title and is compared whole below, so it must fit the
        // title's room. The longest here has 36 bytes.
        snprintf(window.title, sizeof window.title, "%s", row.fault);
        // The size is read before the push, so the window at index i gets the process id 100 + i,
        // and a swapped pair of entries would show.
        window.pid = uint32_t(100 + windows.size());
        window.kind = row.kind;
        window.flags = row.flags;
        windows.push_back(window);
    }
    // The build call is given no room for its output, so the array must have an entry for each
    // window beforehand.
    std::vector<SWENTRY> entries(windows.size());
    // The loop below relies on every entry being filled, so a different count ends the test here.
    ASSERT_EQ(kwin_list_build(windows.data(), uint32_t(windows.size()), entries.data()),
              windows.size());
    for (size_t i = 0; i < windows.size(); i++) {
        const auto& row = rows[i];
        // The handle is the window's position plus one: index 0 gives 1, and no window gets handle
        // 0. The entry carries the same number twice, as hswitch and as hwnd.
        EXPECT_EQ(entries[i].hswitch, i + 1) << row.fault;
        EXPECT_EQ(entries[i].swctl.hwnd, i + 1) << row.fault;
        EXPECT_EQ(entries[i].swctl.idProcess, 100 + i) << row.fault;
        EXPECT_EQ(entries[i].swctl.fbJump, row.jump) << row.fault;
        EXPECT_EQ(entries[i].swctl.uchVisibility, row.visibility) << row.fault;
        EXPECT_STREQ(entries[i].swctl.szSwtitle, row.fault) << row.fault;
    }
}

}  // namespace
