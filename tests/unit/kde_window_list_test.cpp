// The Window List of a KDE Plasma desktop from made-up window records: the
// order (KWin announces oldest first), which windows are left out, what the
// state bits make of an entry, and the handles.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/backends/kde/kde_window_list.h"

namespace {

// Turns made-up records into KdeWindow values, passes pointers to them to kde_list_build in
// announced order and compares what comes back with the row. The builder fills two parallel
// arrays: the entries, and for each the pointer to the window behind it. A record needs its
// initial flag set and unmapped clear to be listed; its state bits then decide the jump flag and
// the visibility.
struct Record {
    const char* title;
    uint32_t pid;
    uint32_t states;
    bool initial;
    bool unmapped;
};

struct Listed {
    size_t announced;  // index of the record in the row's announced order
    uint32_t jump;
    uint32_t visibility;
};

struct ListCase {
    const char* fault;
    std::vector<Record> announced;  // as KWin announced them
    std::vector<Listed> expected;   // Window List order
};

constexpr uint32_t ACTIVE = KDE_STATE_ACTIVE, MINIMIZED = KDE_STATE_MINIMIZED;
constexpr uint32_t SKIP_TASKBAR = KDE_STATE_SKIP_TASKBAR;
constexpr uint32_t SKIP_SWITCHER = KDE_STATE_SKIP_SWITCHER;
constexpr uint32_t JUMP = SWL_JUMPABLE, NO_JUMP = SWL_NOTJUMPABLE;
constexpr uint32_t VISIBLE = SWL_VISIBLE, INVISIBLE = SWL_INVISIBLE;

// Handles count the listed windows, not the records: in the unmapped row record 0 drops out, and
// Editor, record 1, becomes entry 0 with handle 1. Either skip bit is enough to refuse jumping,
// and minimized affects the visibility alone.
const ListCase LIST_CASES[] = {
    {"empty", {}, {}},
    // the announced order is the Window List's, not reversed
    {"order kept",
     {{"Mail", 10, 0, true, false}, {"Editor", 11, ACTIVE, true, false},
      {"Notes", 12, 0, true, false}},
     {{0, JUMP, VISIBLE}, {1, JUMP, VISIBLE}, {2, JUMP, VISIBLE}}},
    // left out: gone, or details not whole
    {"unmapped left out",
     {{"Mail", 10, 0, true, true}, {"Editor", 11, 0, true, false}},
     {{1, JUMP, VISIBLE}}},
    {"no initial_state left out",
     {{"Mail", 10, 0, false, false}, {"Editor", 11, 0, true, false}},
     {{1, JUMP, VISIBLE}}},
    // the state bits
    {"minimized is invisible", {{"Mail", 10, MINIMIZED, true, false}},
     {{0, JUMP, INVISIBLE}}},
    {"skip taskbar not jumpable", {{"Panel", 10, SKIP_TASKBAR, true, false}},
     {{0, NO_JUMP, VISIBLE}}},
    {"skip switcher not jumpable", {{"Dock", 10, SKIP_SWITCHER, true, false}},
     {{0, NO_JUMP, VISIBLE}}},
    {"minimized and skipped",
     {{"Tray", 10, MINIMIZED | SKIP_TASKBAR | SKIP_SWITCHER, true, false}},
     {{0, NO_JUMP, INVISIBLE}}},
    {"active changes nothing", {{"Mail", 10, ACTIVE, true, false}},
     {{0, JUMP, VISIBLE}}},
};

TEST(KdeListBuild, Rows)
{
    for (const ListCase& row : LIST_CASES) {
        std::vector<KdeWindow> records(row.announced.size());
        std::vector<KdeWindow*> announced;
        for (size_t i = 0; i < row.announced.size(); i++) {
            const Record& r = row.announced[i];
            records[i] = {};
            strncpy(records[i].title, r.title, sizeof records[i].title - 1);
            records[i].pid = r.pid;
            records[i].states = r.states;
            records[i].initial = r.initial;
            records[i].unmapped = r.unmapped;
            announced.push_back(&records[i]);
        }
        std::vector<KdeWindow*> listed(announced.size() + 1, nullptr);
        std::vector<SWENTRY> entries(announced.size() + 1);
        // KWin announces oldest first: never read backwards.
        uint32_t filled = announced_list_build(announced.data(), uint32_t(announced.size()),
                                               false, KDE_WINDOW_KIND, listed.data(),
                                               entries.data());
        ASSERT_EQ(filled, row.expected.size()) << row.fault;
        for (uint32_t i = 0; i < filled; i++) {
            const Listed& want = row.expected[i];
            const SWENTRY& entry = entries[i];
            EXPECT_EQ(listed[i], announced[want.announced]) << row.fault << " #" << i;
            EXPECT_EQ(entry.hswitch, i + 1) << row.fault << " #" << i;
            EXPECT_EQ(entry.swctl.hwnd, i + 1) << row.fault << " #" << i;
            EXPECT_EQ(entry.swctl.idProcess, row.announced[want.announced].pid)
                << row.fault << " #" << i;
            EXPECT_EQ(entry.swctl.fbJump, want.jump) << row.fault << " #" << i;
            EXPECT_EQ(entry.swctl.uchVisibility, want.visibility) << row.fault << " #" << i;
            EXPECT_STREQ(entry.swctl.szSwtitle, row.announced[want.announced].title)
                << row.fault << " #" << i;
        }
    }
}

}  // namespace
