// The Window List of GNOME Shell from made-up window records: the order
// (the extension lists oldest first), which windows are left out, what
// the type and the flags make of an entry, and the handles; and the
// records read from the extension's JSON text, and the texts refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/gnome/gnome_list_json.h"
#include "platform/backends/gnome/gnome_window_list.h"
#include "platform/shared/entries/entry_list.h"

namespace {

// Feeds made-up windows to the GNOME backend by two routes and compares what comes out with
// tables. On the first route each Record becomes a GnomeWindow, gnome_list_build turns a row's
// windows into SWENTRY entries plus the index of the window behind each, and both are held against
// the row's Listed values. On the second, gnome_windows_from_json reads a JSON text: an accepted
// one must give the expected fields, a refused one must leave the caller's outputs untouched. The
// routes share no state, and the fault string of a table row names it in failure messages.
struct Record {
    const char* title;
    uint32_t pid;
    const char* type;
    bool minimized;
    bool skip_taskbar;
};

// Handles are not given here because they follow from the position: entry i must carry i + 1,
// whichever window is behind it.
struct Listed {
    size_t window;  // index of the record in the row's List order
    uint32_t jump;
    uint32_t visibility;
};

// expected is shorter than windows when popups are left out: the "popups left out" row has ten
// windows and two entries, made from windows 1 and 3.
struct ListCase {
    const char* fault;
    std::vector<Record> windows;   // as the extension listed them
    std::vector<Listed> expected;  // Window List order
};

constexpr uint32_t JUMP = SWL_JUMPABLE, NO_JUMP = SWL_NOTJUMPABLE;
constexpr uint32_t VISIBLE = SWL_VISIBLE, INVISIBLE = SWL_INVISIBLE;

// The type and skip_taskbar settle the jump value, minimized settles the visibility, and neither
// may affect the other. The last two rows differ from each other only in skip_taskbar, so only the
// jump value may change between them.
const ListCase LIST_CASES[] = {
    {"empty", {}, {}},
    // the List's order is the Window List's
    {"order kept",
     {{"Mail", 10, "normal", false, false}, {"Editor", 11, "normal", false, false},
      {"Notes", 12, "normal", false, false}},
     {{0, JUMP, VISIBLE}, {1, JUMP, VISIBLE}, {2, JUMP, VISIBLE}}},
    // popups are no entries; the handles count the entries only
    {"popups left out",
     {{"gnome-shell", 9, "override-other", false, true}, {"Mail", 10, "normal", false, false},
      {"", 10, "tooltip", false, false}, {"Editor", 11, "normal", false, false},
      {"", 11, "popup-menu", false, false}, {"", 11, "dropdown-menu", false, false},
      {"", 11, "notification", false, false}, {"", 11, "combo", false, false},
      {"", 11, "dnd", false, false}, {"", 11, "a type of a later mutter", false, false}},
     {{1, JUMP, VISIBLE}, {3, JUMP, VISIBLE}}},
    // jumpable: normal windows and dialogs that do not skip the task bar
    {"dialogs jumpable",
     {{"Save?", 10, "dialog", false, false}, {"Really?", 10, "modal-dialog", false, false}},
     {{0, JUMP, VISIBLE}, {1, JUMP, VISIBLE}}},
    {"other managed windows listed, not jumpable",
     {{"Dock", 10, "dock", false, false}, {"Desktop", 10, "desktop", false, false},
      {"Tools", 10, "utility", false, false}, {"Bar", 10, "toolbar", false, false},
      {"Menu", 10, "menu", false, false}, {"Splash", 10, "splashscreen", false, false}},
     {{0, NO_JUMP, VISIBLE}, {1, NO_JUMP, VISIBLE}, {2, NO_JUMP, VISIBLE},
      {3, NO_JUMP, VISIBLE}, {4, NO_JUMP, VISIBLE}, {5, NO_JUMP, VISIBLE}}},
    {"skip taskbar not jumpable",
     {{"Panel", 10, "normal", false, true}, {"Save?", 10, "dialog", false, true}},
     {{0, NO_JUMP, VISIBLE}, {1, NO_JUMP, VISIBLE}}},
    // minimized windows stay jumpable, and are invisible
    {"minimized is invisible", {{"Mail", 10, "normal", true, false}}, {{0, JUMP, INVISIBLE}}},
    {"minimized and skipped", {{"Mail", 10, "normal", true, true}}, {{0, NO_JUMP, INVISIBLE}}},
};

TEST(GnomeWindowList, Cases)
{
    for (const ListCase& row : LIST_CASES) {
        std::vector<GnomeWindow> windows;
        for (const Record& record : row.windows) {
            // Zeroed first, so that a field not set below has a known value.
            GnomeWindow window{};
            // Ids start at 100, out of reach of the indexes and handles of these short rows, so a
            // build that put an id where an index or handle belongs would fail the comparison.
            window.id = uint32_t(100 + windows.size());
            // strncpy adds no terminator when the source has MAXNAMEL bytes or more; the titles in
            // LIST_CASES are all shorter, so they end in a NUL.
            strncpy(window.title, record.title, MAXNAMEL);
            window.pid = record.pid;
            window.minimized = record.minimized;
            window.skip_taskbar = record.skip_taskbar;
            // gnome_window_kind returns false for a type that makes no entry, such as "tooltip" or
            // one it does not know, hence the negation.
            window.popup = !gnome_window_kind(record.type, &window.kind);
            windows.push_back(window);
        }
        // One element more than there are windows, so that the "empty" row too passes real
        // storage: data() of an empty vector may be null.
        std::vector<uint32_t> listed(windows.size() + 1);
        std::vector<SWENTRY> entries(windows.size() + 1);
        uint32_t count = gnome_list_build(windows.data(), uint32_t(windows.size()),
                                          listed.data(), entries.data());
        // Must stop the test on a mismatch, since the loop below indexes row.expected up to count.
        ASSERT_EQ(count, row.expected.size()) << row.fault;
        for (uint32_t i = 0; i < count; i++) {
            const Listed& expected = row.expected[i];
            const SWENTRY& entry = entries[i];
            // The source record is reached through the expected index, not through i, because
            // popups before it shift the positions.
            const Record& record = row.windows[expected.window];
            // Both handles are the entry's position counted from 1. In the popups row, Editor is
            // window 3 but entry 1, so its handles are 2.
            EXPECT_EQ(entry.hswitch, i + 1) << row.fault << ", entry " << i;
            EXPECT_EQ(entry.swctl.hwnd, i + 1) << row.fault << ", entry " << i;
            EXPECT_EQ(listed[i], expected.window) << row.fault << ", entry " << i;
            EXPECT_STREQ(entry.swctl.szSwtitle, record.title) << row.fault << ", entry " << i;
            EXPECT_EQ(entry.swctl.idProcess, record.pid) << row.fault << ", entry " << i;
            EXPECT_EQ(entry.swctl.fbJump, expected.jump) << row.fault << ", entry " << i;
            EXPECT_EQ(entry.swctl.uchVisibility, expected.visibility)
                << row.fault << ", entry " << i;
        }
    }
}

// The fields of one window as read from a record of seven JSON values. popup and kind both come
// from the sixth value, the type string; the seventh, a boolean, has to be there but is compared
// with nothing here.
struct JsonWindow {
    uint32_t id;
    const char* title;
    uint32_t pid;
    bool minimized;
    bool skip_taskbar;
    bool popup;
    WindowKind kind;
};

struct JsonCase {
    const char* fault;
    std::string json;
    std::vector<JsonWindow> expected;
};

// 70 bytes of "é": cut at a character boundary to at most MAXNAMEL bytes.
const std::string LONG_TITLE = [] {
    std::string title;
    // Each character takes two bytes in UTF-8, so 35 of them make 70; the expected title in the
    // table keeps 30, which is 60 bytes.
    for (int i = 0; i < 35; i++)
        title += "\u00e9";
    return title;
}();

const JsonCase JSON_CASES[] = {
    {"empty list", "[]", {}},
    {"fields in order",
     R"([[7,"Mail",1234,false,true,"normal",true],[9,"Save?",0,true,false,"dialog",false]])",
     {{7, "Mail", 1234, false, true, false, KIND_NORMAL}, {9, "Save?", 0, true, false, false, KIND_DIALOG}}},
    {"blanks between values", " [ [ 1 , \"a\" , 2 , false , false , \"dock\" , false ] ] \n",
     {{1, "a", 2, false, false, false, KIND_DOCK}}},
    {"escapes decoded", R"([[1,"a\"b\\c\u00e9\ud83d\ude00",2,false,false,"normal",false]])",
     {{1, "a\"b\\c\u00e9\U0001F600", 2, false, false, false, KIND_NORMAL}}},
    {"title ends at a NUL", R"([[1,"ab\u0000cd",2,false,false,"normal",false]])",
     {{1, "ab", 2, false, false, false, KIND_NORMAL}}},
    {"long title cut at a character",
     "[[1,\"" + LONG_TITLE + "\",2,false,false,\"normal\",false]]",
     {{1, "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
          "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
       2, false, false, false, KIND_NORMAL}}},
    {"unknown and overlong types are popups",
     R"([[1,"a",2,false,false,"other",false],[2,"b",2,false,false,"normalnormalnormalnormalnormalnormal",false]])",
     {{1, "a", 2, false, false, true, KIND_OTHER}, {2, "b", 2, false, false, true, KIND_OTHER}}},
    {"largest numbers", R"([[4294967295,"a",4294967295,false,false,"normal",false]])",
     {{4294967295u, "a", 4294967295u, false, false, false, KIND_NORMAL}}},
};

// Texts of any other shape: each is refused whole.
const char* const REFUSED_JSON[] = {
    "",
    " ",
    "[",
    "[[1,\"a\",2,false,false,\"normal\",false]",
    "{}",
    "null",
    "\"[]\"",
    "[null]",
    "[{}]",
    "[[[]]]",
    "[[]]",
    "[[1,\"a\",2,false,false,\"normal\"]]",
    "[[1,\"a\",2,false,false,\"normal\",false,false]]",
    "[[\"1\",\"a\",2,false,false,\"normal\",false]]",
    "[[1,2,2,false,false,\"normal\",false]]",
    // a record with a workspace, as an older extension wrote it
    "[[1,\"a\",2,0,false,false,\"normal\",false]]",
    "[[1,\"a\",2,0,false,\"normal\",false]]",
    "[[1,\"a\",2,false,false,null,false]]",
    "[[1.5,\"a\",2,false,false,\"normal\",false]]",
    "[[-1,\"a\",2,false,false,\"normal\",false]]",
    "[[4294967296,\"a\",2,false,false,\"normal\",false]]",
    "[[1,\"a\",-1,false,false,\"normal\",false]]",
    "[[1,\"a\",2,false,false,\"normal\",false]] []",
    "[[1,\"a\",2,false,false,\"normal\",false]] x",
    "[[1,\"\xff\",2,false,false,\"normal\",false]]",
    "[1]",
};

TEST(GnomeListJson, Cases)
{
    for (const JsonCase& row : JSON_CASES) {
        // Null to begin with, so that the free below is valid whether or not an empty list comes
        // with an array.
        GnomeWindow* windows = nullptr;
        uint32_t count = 0;
        ASSERT_TRUE(gnome_windows_from_json(row.json.data(), row.json.size(), &windows, &count))
            << row.fault;
        ASSERT_EQ(count, row.expected.size()) << row.fault;
        for (uint32_t i = 0; i < count; i++) {
            const JsonWindow& expected = row.expected[i];
            EXPECT_EQ(windows[i].id, expected.id) << row.fault << ", window " << i;
            EXPECT_STREQ(windows[i].title, expected.title) << row.fault << ", window " << i;
            EXPECT_EQ(windows[i].pid, expected.pid) << row.fault << ", window " << i;
            EXPECT_EQ(windows[i].minimized, expected.minimized) << row.fault << ", window " << i;
            EXPECT_EQ(windows[i].skip_taskbar, expected.skip_taskbar)
                << row.fault << ", window " << i;
            EXPECT_EQ(windows[i].popup, expected.popup) << row.fault << ", window " << i;
            EXPECT_EQ(windows[i].kind, expected.kind) << row.fault << ", window " << i;
        }
        // The array belongs to the caller after a successful read and is released with free, not
        // delete.
        free(windows);
    }
}

TEST(GnomeListJson, OtherShapesRefused)
{
    for (const char* json : REFUSED_JSON) {
        // The variable's own address serves as a marker: it is not null and no heap block can have
        // it, so even a null written by a refused read would show. It must not be freed. The 7 in
        // count does the same job against a written 0.
        GnomeWindow* windows = reinterpret_cast<GnomeWindow*>(&windows);
        uint32_t count = 7;
        EXPECT_FALSE(gnome_windows_from_json(json, strlen(json), &windows, &count)) << json;
        // Nothing handed out.
        EXPECT_EQ(windows, reinterpret_cast<GnomeWindow*>(&windows)) << json;
        EXPECT_EQ(count, 7u) << json;
    }
}

// A list longer than a Window List holds gives its first ENTRY_LIST_MAX
// windows; the rest are still read, so a fault among them refuses it all.
TEST(GnomeListJson, WindowsPastTheCapAreLeftOut)
{
    std::string json = "[";
    // Goes two windows past the cap. Ids and titles count from 1, so the window at index n is
    // titled "Window n+1".
    for (uint32_t i = 1; i <= ENTRY_LIST_MAX + 2; i++)
        json += (i > 1 ? ",[" : "[") + std::to_string(i) + ",\"Window " + std::to_string(i) +
            "\",1,false,false,\"normal\",false]";
    json += "]";
    GnomeWindow* windows = nullptr;
    uint32_t count = 0;
    ASSERT_TRUE(gnome_windows_from_json(json.data(), json.size(), &windows, &count));
    ASSERT_EQ(count, ENTRY_LIST_MAX);
    // Index 65535 holding "Window 65536" shows that the first windows were kept, not the last.
    EXPECT_STREQ(windows[count - 1].title, "Window 65536");
    free(windows);
    // Takes off the closing bracket and appends a record of one value. It lies past the cap, so
    // the text is refused only if the records there are still checked.
    std::string faulty = json.substr(0, json.size() - 1) + ",[1]]";
    // windows still holds the pointer freed above; a refused read hands out nothing, so there is
    // nothing more to free.
    EXPECT_FALSE(gnome_windows_from_json(faulty.data(), faulty.size(), &windows, &count));
}

}  // namespace
