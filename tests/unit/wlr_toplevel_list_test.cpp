// The Window List of a wlroots desktop from made-up toplevel records: the
// state bits of a state event's array, the order (a compositor announces
// newest first, as wlroots up to 0.19 does, or oldest first, as 0.20 and
// later do), which toplevels are left out, and the handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/wlr/wlr_toplevel_list.h"

namespace {

// zwlr_foreign_toplevel_handle_v1.state values
constexpr uint32_t MAXIMIZED = 0, MINIMIZED = 1, ACTIVATED = 2, FULLSCREEN = 3;

struct StatesCase {
    const char* fault;
    std::vector<uint32_t> values;
    size_t size;  // bytes of values given to the decoder
    uint32_t bits;
};

const StatesCase STATES_CASES[] = {
    // each value is its own bit
    {"none", {}, 0, 0},
    {"maximized", {MAXIMIZED}, 4, WLR_STATE_MAXIMIZED},
    {"minimized", {MINIMIZED}, 4, WLR_STATE_MINIMIZED},
    {"activated", {ACTIVATED}, 4, WLR_STATE_ACTIVATED},
    {"fullscreen", {FULLSCREEN}, 4, WLR_STATE_FULLSCREEN},
    {"several, any order", {FULLSCREEN, MAXIMIZED, ACTIVATED}, 12,
     WLR_STATE_FULLSCREEN | WLR_STATE_MAXIMIZED | WLR_STATE_ACTIVATED},
    {"repeated", {ACTIVATED, ACTIVATED}, 8, WLR_STATE_ACTIVATED},
    // values no version defines must not shift out of range
    {"undefined small value kept", {7}, 4, 1u << 7},
    {"value 32 ignored", {32, MINIMIZED}, 8, WLR_STATE_MINIMIZED},
    {"huge value ignored", {0xFFFFFFFF}, 4, 0},
    // the size is in bytes, not values
    {"partial value at the end", {MINIMIZED, ACTIVATED}, 7, WLR_STATE_MINIMIZED},
    {"size shorter than one value", {ACTIVATED}, 3, 0},
};

TEST(WlrStateBits, FromTheArray)
{
    for (const StatesCase& row : STATES_CASES)
        EXPECT_EQ(wlr_state_bits(row.values.data(), row.size), row.bits) << row.fault;
    EXPECT_EQ(wlr_state_bits(nullptr, 0), 0u) << "an empty wl_array has no data";
}

TEST(WlrStateBits, UnalignedData)
{
    uint8_t bytes[9] = {};
    uint32_t values[2] = {MINIMIZED, FULLSCREEN};
    memcpy(bytes + 1, values, sizeof values);
    EXPECT_EQ(wlr_state_bits(bytes + 1, 8), WLR_STATE_MINIMIZED | WLR_STATE_FULLSCREEN);
}

struct Record {
    const char* title;
    uint32_t states;
    bool done;
    bool closed;
};

struct Listed {
    size_t announced;  // index of the record in the row's announced order
    uint32_t visibility;
};

enum Announced { NEWEST_FIRST, OLDEST_FIRST };

struct ListCase {
    const char* fault;
    Announced order;
    std::vector<Record> announced;  // in that order
    std::vector<Listed> expected;   // Window List order
};

constexpr uint32_t VISIBLE = SWL_VISIBLE, INVISIBLE = SWL_INVISIBLE;

const ListCase LIST_CASES[] = {
    {"empty", NEWEST_FIRST, {}, {}},
    {"one", NEWEST_FIRST, {{"Mail", 0, true, false}}, {{0, VISIBLE}}},
    // the Window List is oldest first
    {"announced newest first: reversed", NEWEST_FIRST,
     {{"Newest", 0, true, false}, {"Middle", 0, true, false}, {"Oldest", 0, true, false}},
     {{2, VISIBLE}, {1, VISIBLE}, {0, VISIBLE}}},
    {"announced oldest first: kept", OLDEST_FIRST,
     {{"Oldest", 0, true, false}, {"Middle", 0, true, false}, {"Newest", 0, true, false}},
     {{0, VISIBLE}, {1, VISIBLE}, {2, VISIBLE}}},
    // a window that went away, or whose details are not whole, is not offered
    {"closed left out", NEWEST_FIRST,
     {{"C", 0, true, false}, {"B", 0, true, true}, {"A", 0, true, false}},
     {{2, VISIBLE}, {0, VISIBLE}}},
    {"closed left out, oldest first", OLDEST_FIRST,
     {{"A", 0, true, false}, {"B", 0, true, true}, {"C", 0, true, false}},
     {{0, VISIBLE}, {2, VISIBLE}}},
    {"closed before its done left out", NEWEST_FIRST,
     {{"B", 0, false, true}, {"A", 0, true, false}}, {{1, VISIBLE}}},
    {"not done left out", NEWEST_FIRST,
     {{"B", 0, false, false}, {"A", 0, true, false}}, {{1, VISIBLE}}},
    {"all left out", NEWEST_FIRST, {{"B", 0, false, false}, {"A", 0, true, true}}, {}},
    // only minimized hides a window
    {"minimized invisible", NEWEST_FIRST,
     {{"C", WLR_STATE_MINIMIZED | WLR_STATE_MAXIMIZED, true, false},
      {"B", WLR_STATE_ACTIVATED | WLR_STATE_FULLSCREEN, true, false},
      {"A", WLR_STATE_MAXIMIZED, true, false}},
     {{2, VISIBLE}, {1, VISIBLE}, {0, INVISIBLE}}},
};

uint32_t build(WlrToplevel* const* announced, uint32_t count, Announced order,
               WlrToplevel** listed, SWENTRY* entries)
{
    return announced_list_build(announced, count, order == NEWEST_FIRST, WLR_TOPLEVEL_KIND,
                                listed, entries);
}

TEST(WlrListBuild, OrderLeftOutAndHandles)
{
    for (const ListCase& row : LIST_CASES) {
        std::vector<WlrToplevel> records(row.announced.size());
        std::vector<WlrToplevel*> announced;
        for (size_t i = 0; i < records.size(); i++) {
            memset(&records[i], 0, sizeof records[i]);
            strcpy(records[i].title, row.announced[i].title);
            records[i].states = row.announced[i].states;
            records[i].done = row.announced[i].done;
            records[i].closed = row.announced[i].closed;
            announced.push_back(&records[i]);
        }
        size_t room = records.size() + 1;
        std::vector<WlrToplevel*> listed(room, nullptr);
        std::vector<SWENTRY> entries(room);
        memset(entries.data(), 0xAB, room * sizeof(SWENTRY));

        uint32_t count = build(announced.data(), uint32_t(announced.size()), row.order,
                               listed.data(), entries.data());
        ASSERT_EQ(count, row.expected.size()) << row.fault;
        for (uint32_t i = 0; i < count; i++) {
            const Listed& want = row.expected[i];
            const SWENTRY& entry = entries[i];
            std::string where = std::string(row.fault) + ", entry " + std::to_string(i);
            EXPECT_EQ(listed[i], &records[want.announced]) << where;
            EXPECT_STREQ(entry.swctl.szSwtitle, row.announced[want.announced].title) << where;
            // handles count the list from 1, with no gaps where toplevels were left out
            EXPECT_EQ(entry.hswitch, i + 1) << where;
            EXPECT_EQ(entry.swctl.hwnd, i + 1) << where;
            EXPECT_EQ(entry.swctl.uchVisibility, want.visibility) << where;
            EXPECT_EQ(entry.swctl.fbJump, SWL_JUMPABLE) << where;
            EXPECT_EQ(entry.swctl.idProcess, 0u) << where << ": no pid is known";
        }
    }
}

// The whole title buffer goes over: a 60-byte title keeps its NUL.
TEST(WlrListBuild, LongestTitleTerminated)
{
    WlrToplevel record{};
    memset(record.title, 'x', MAXNAMEL);
    record.done = true;
    WlrToplevel* announced[] = {&record};
    WlrToplevel* listed[1];
    SWENTRY entry;
    memset(&entry, 0xAB, sizeof entry);
    ASSERT_EQ(build(announced, 1, NEWEST_FIRST, listed, &entry), 1u);
    EXPECT_EQ(std::string(entry.swctl.szSwtitle), std::string(MAXNAMEL, 'x'));
}

}  // namespace
