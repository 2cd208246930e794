// The core over the scripted desktop: which entry it picks, which desktop
// calls it makes, and that the Window List copy never outlives a request.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/focus_first_match.h"
#include "platform/backends/double/switch_list_double.h"
#include "tests/unit/heap_in_use.h"

namespace {

// The block of the search's first part, then of each part twice as long.
constexpr uint32_t block_of(uint32_t entries)
{
    return 4 + entries * 100;
}
constexpr uint32_t FIRST_PART = block_of(4);

// Runs one request and checks that it released everything it took.
SwitchOutcome request(const char* pattern, bool check_only = false)
{
    size_t before = heap_in_use();
    SwitchOutcome outcome =
        focus_first_match(pattern, uint32_t(strlen(pattern)), check_only);
    EXPECT_EQ(heap_in_use(), before) << "pattern [" << pattern << "]";
    return outcome;
}

std::vector<DoubleCall> calls()
{
    const DoubleRecord& record = double_record();
    return {record.calls, record.calls + record.call_count};
}

const DoubleEntry THREE[] = {
    {0x11, SWL_JUMPABLE, "Editor - notes.txt"},
    {0x22, SWL_JUMPABLE, "Mail - Inbox"},
    {0x33, SWL_JUMPABLE, "Mail - Drafts"},
};

TEST(FocusFirstMatch, SwitchesToTheFirstMatchInListOrder)
{
    double_reset(THREE, 3);
    EXPECT_EQ(request("MAIL*"), FOCUS);
    std::vector<DoubleCall> expected = {{CALL_COPY, FIRST_PART}, {CALL_SWITCH, 0x22}};
    EXPECT_EQ(calls(), expected);
}

TEST(FocusFirstMatch, TitlesAreUpperCasedAsciiOnly)
{
    const DoubleEntry entries[] = {
        {0x11, SWL_JUMPABLE, "editor"},
        {0x22, SWL_JUMPABLE, "caf\xe9"},  // Latin-1 e-acute stays as it is
    };
    double_reset(entries, 2);
    EXPECT_EQ(request("EDITOR"), FOCUS);
    EXPECT_EQ(request("CAF\xe9"), FOCUS);
    EXPECT_EQ(double_record().calls[double_record().call_count - 1].argument,
              0x22u);
    EXPECT_EQ(request("CAF\xc9"), ERROR);
}

TEST(FocusFirstMatch, OnlyTheJumpableBitCounts)
{
    struct Row {
        uint32_t fbJump;
        SwitchOutcome expected;
    };
    const Row rows[] = {
        {0x00, ERROR}, {0x01, ERROR}, {0x02, FOCUS}, {0x03, FOCUS}, {0xFE, FOCUS},
    };
    for (const Row& row : rows) {
        const DoubleEntry entry = {0x11, row.fbJump, "Mail"};
        double_reset(&entry, 1);
        EXPECT_EQ(request("MAIL"), row.expected) << "fbJump " << row.fbJump;
    }
}

TEST(FocusFirstMatch, SkipsAMatchThatIsNotJumpable)
{
    const DoubleEntry entries[] = {
        {0x11, SWL_NOTJUMPABLE, "Mail - Inbox"},
        {0x22, SWL_JUMPABLE, "Mail - Drafts"},
    };
    double_reset(entries, 2);
    EXPECT_EQ(request("MAIL*"), FOCUS);
    EXPECT_EQ(calls().back(), (DoubleCall{CALL_SWITCH, 0x22}));
}

TEST(FocusFirstMatch, CheckOnlyReportsWithoutSwitching)
{
    double_reset(THREE, 3);
    EXPECT_EQ(request("MAIL*", true), READY);
    EXPECT_EQ(request("NEWS*", true), ERROR);
    for (const DoubleCall& call : calls())
        EXPECT_NE(call.kind, CALL_SWITCH);
}

TEST(FocusFirstMatch, NoMatchEmptyPatternAndEmptyListAreErrors)
{
    double_reset(THREE, 3);
    EXPECT_EQ(request("NEWS*"), ERROR);
    EXPECT_EQ(request(""), ERROR);
    std::vector<DoubleCall> expected = {{CALL_COPY, FIRST_PART}, {CALL_COPY, FIRST_PART}};
    EXPECT_EQ(calls(), expected);

    double_reset(nullptr, 0);
    EXPECT_EQ(request("*X*"), ERROR);
    expected = {{CALL_COPY, FIRST_PART}};
    EXPECT_EQ(calls(), expected);
}

// The list is copied in parts that double, each searched as it comes, so
// that a desktop reads titles only as far as the match; a part the
// desktop fills only in part is the list's last.
TEST(FocusFirstMatch, CopiesInGrowingPartsUpToTheMatch)
{
    DoubleEntry ten[10];
    const char* const titles[] = {"Editor", "Terminal", "Music", "Files", "Notes",
                                  "Calendar", "Mail - Inbox", "Chat", "News", "Maps"};
    for (uint32_t i = 0; i < 10; i++)
        ten[i] = {0x10 + i, SWL_JUMPABLE, titles[i]};
    const struct {
        const char* pattern;
        SwitchOutcome outcome;
        std::vector<DoubleCall> calls;
    } rows[] = {
        {"EDITOR", FOCUS, {{CALL_COPY, FIRST_PART}, {CALL_SWITCH, 0x10}}},
        {"FILES", FOCUS, {{CALL_COPY, FIRST_PART}, {CALL_SWITCH, 0x13}}},
        {"MAIL*", FOCUS,
         {{CALL_COPY, FIRST_PART}, {CALL_COPY, block_of(8)}, {CALL_SWITCH, 0x16}}},
        {"MAPS", FOCUS,
         {{CALL_COPY, FIRST_PART},
          {CALL_COPY, block_of(8)},
          {CALL_COPY, block_of(16)},
          {CALL_SWITCH, 0x19}}},
        {"WEATHER", ERROR,
         {{CALL_COPY, FIRST_PART}, {CALL_COPY, block_of(8)}, {CALL_COPY, block_of(16)}}},
    };
    for (const auto& row : rows) {
        double_reset(ten, 10);
        EXPECT_EQ(request(row.pattern), row.outcome) << row.pattern;
        EXPECT_EQ(calls(), row.calls) << row.pattern;
    }
    // Exactly a part's worth: the next, empty, part says the list ended.
    double_reset(ten, 4);
    EXPECT_EQ(request("WEATHER"), ERROR);
    std::vector<DoubleCall> expected = {{CALL_COPY, FIRST_PART}, {CALL_COPY, block_of(8)}};
    EXPECT_EQ(calls(), expected);
}

TEST(FocusFirstMatch, FailingSwitchIsAnError)
{
    double_reset(THREE, 3);
    double_script().switch_result = 5;
    EXPECT_EQ(request("MAIL*"), ERROR);
    EXPECT_EQ(calls().back(), (DoubleCall{CALL_SWITCH, 0x22}));
}

// The double writes a jumpable entry matching "*A*" into every slot it does
// not fill; the core must stop at the entries filled.
TEST(FocusFirstMatch, ListThatShrinksBeforeTheCopy)
{
    double_reset(THREE, 3);
    double_script().filled_count = 1;
    EXPECT_EQ(request("*A*"), ERROR);  // "Editor - notes.txt" has no A
    double_script().filled_count = 0;
    EXPECT_EQ(request("*A*"), ERROR);
    for (const DoubleCall& call : calls())
        EXPECT_NE(call.kind, CALL_SWITCH);
}

TEST(FocusFirstMatch, OverlongTitleIsCutNotOverrun)
{
    const DoubleEntry entry = {
        0x11, SWL_JUMPABLE,
        "0123456789012345678901234567890123456789012345678901234567890123456789"};
    double_reset(&entry, 1);
    // Cut at 60 bytes the title ends in "56789"; at 64 it would end in "0123".
    EXPECT_EQ(request("*0123"), ERROR);
    EXPECT_EQ(request("*56789"), FOCUS);
}

TEST(FocusFirstMatch, LoneStarSwitchesToOwnSessionEvenWhenCheckOnly)
{
    for (bool check_only : {false, true}) {
        double_reset(THREE, 3);
        EXPECT_EQ(request("*", check_only), FOCUS);
        std::vector<DoubleCall> expected = {{CALL_INFO_BLOCKS, 0},
                                            {CALL_QUERY_HANDLE, 4242},
                                            {CALL_SWITCH, 0x4242}};
        EXPECT_EQ(calls(), expected) << "check_only " << check_only;

        double_script().switch_result = 1;
        EXPECT_EQ(request("*", check_only), ERROR);
    }
}

TEST(FocusFirstMatch, OtherStarPatternsSearchTheList)
{
    double_reset(THREE, 3);
    for (const char* pattern : {"**", "* ", "*S", "* *"}) {
        request(pattern);
        EXPECT_EQ(calls().front().kind, CALL_COPY) << pattern;
        double_reset(THREE, 3);
    }
    EXPECT_EQ(request("**"), FOCUS);
    EXPECT_EQ(calls().back(), (DoubleCall{CALL_SWITCH, 0x11}));
}

// Every desktop call of a request shares one desktop session, opened by
// the first call and closed before the request returns; a desktop that
// cannot be opened is not tried again within the request.
TEST(FocusFirstMatch, OneDesktopSessionPerRequest)
{
    struct Row {
        const char* pattern;
        bool check_only;
        bool unreachable;
        SwitchOutcome expected;
        uint32_t desktop_calls;
    };
    const Row rows[] = {
        {"MAIL*", false, false, FOCUS, 2},  // copy, switch
        {"MAIL*", true, false, READY, 1},
        {"NEWS*", false, false, ERROR, 1},
        {"*", false, false, FOCUS, 3},  // info blocks, handle, switch
        {"MAIL*", false, true, ERROR, 0},
        {"*", true, true, ERROR, 1},  // info blocks only
    };
    for (const Row& row : rows) {
        double_reset(THREE, 3);
        double_script().unreachable = row.unreachable;
        EXPECT_EQ(request(row.pattern, row.check_only), row.expected)
            << row.pattern << " unreachable " << row.unreachable;
        const DoubleRecord& record = double_record();
        EXPECT_EQ(record.sessions_opened, 1u) << row.pattern;
        EXPECT_EQ(record.sessions_closed, row.unreachable ? 0u : 1u) << row.pattern;
        EXPECT_EQ(record.call_count, row.desktop_calls) << row.pattern;
    }
}

// A desktop call made outside any request opens and closes a session of
// its own.
TEST(FocusFirstMatch, ACallOutsideARequestHasItsOwnSession)
{
    double_reset(THREE, 3);
    EXPECT_EQ(WinQuerySwitchList(NULLHANDLE, nullptr, 0), 3u);
    EXPECT_EQ(WinSwitchToProgram(0x22), 0u);
    EXPECT_EQ(double_record().sessions_opened, 2u);
    EXPECT_EQ(double_record().sessions_closed, 2u);
}

}  // namespace
