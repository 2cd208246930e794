// The Window List of GNOME Shell from made-up window records: the order
// (the extension lists oldest first), which windows are left out, what
// the type and the flags make of an entry, and the handles.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gnome/gnome_window_list.h"

namespace {

struct Record {
    const char* title;
    uint32_t pid;
    const char* type;
    bool minimized;
    bool skip_taskbar;
};

struct Listed {
    size_t window;  // index of the record in the row's List order
    uint32_t jump;
    uint32_t visibility;
};

struct ListCase {
    const char* fault;
    std::vector<Record> windows;   // as the extension listed them
    std::vector<Listed> expected;  // Window List order
};

constexpr uint32_t JUMP = SWL_JUMPABLE, NO_JUMP = SWL_NOTJUMPABLE;
constexpr uint32_t VISIBLE = SWL_VISIBLE, INVISIBLE = SWL_INVISIBLE;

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
            GnomeWindow window{};
            window.id = uint32_t(100 + windows.size());
            strncpy(window.title, record.title, MAXNAMEL);
            window.pid = record.pid;
            window.minimized = record.minimized;
            window.skip_taskbar = record.skip_taskbar;
            window.kind = gnome_window_kind(record.type);
            windows.push_back(window);
        }
        std::vector<uint32_t> listed(windows.size() + 1);
        std::vector<SWENTRY> entries(windows.size() + 1);
        uint32_t count = gnome_list_build(windows.data(), uint32_t(windows.size()),
                                          listed.data(), entries.data());
        ASSERT_EQ(count, row.expected.size()) << row.fault;
        for (uint32_t i = 0; i < count; i++) {
            const Listed& expected = row.expected[i];
            const SWENTRY& entry = entries[i];
            const Record& record = row.windows[expected.window];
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

}  // namespace
