// What kova and kova-list do alike on every desktop, one table of the
// desktops (tests/support/table_desktop.h) whose suites are built: a
// desktop that stops answering is an error within 3 s, and kova-list marks
// the window that kova then focuses. Each row runs kova as its session
// does and reads what kova did from outside: through the desktop's own
// interfaces, never through kova's.
#include <gtest/gtest.h>

#include <signal.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/kova_list_output.h"
#include "tests/support/now_ms.h"
#include "tests/support/run_program.h"
#include "tests/support/table_desktop.h"

// A row by its name, as ctest shows it.
void PrintTo(const TableDesktop* desktop, std::ostream* out)
{
    *out << desktop->name;
}

namespace {

// Longer than any run may take: a run still going then is killed.
constexpr int RUN_LIMIT_MS = 5000;
constexpr int64_t GIVE_UP_MS = 3000;
constexpr int WAIT_MS = 5000;

std::vector<const TableDesktop*> table()
{
    std::vector<const TableDesktop*> rows = x11_table_desktops();
#ifdef KOVA_TABLE_SWAY
    for (const TableDesktop* row : sway_table_desktops())
        rows.push_back(row);
#endif
#ifdef KOVA_TABLE_KWIN
    for (const TableDesktop* row : kwin_table_desktops())
        rows.push_back(row);
#endif
#ifdef KOVA_TABLE_GNOME
    for (const TableDesktop* row : gnome_table_desktops())
        rows.push_back(row);
#endif
    return rows;
}

std::string row_name(const testing::TestParamInfo<const TableDesktop*>& info)
{
    return info.param->name;
}

// Waits until the desktop says the window titled title has the focus.
bool focus_comes(const TableDesktop& desktop, const std::string& title, std::string* seen)
{
    for (int64_t deadline = now_ms() + WAIT_MS; now_ms() < deadline;)
        if ((*seen = desktop.focused()) == title)
            return true;
    return false;
}

class EveryDesktop : public testing::TestWithParam<const TableDesktop*> {
protected:
    // The desktop up, kept for the rows after that share it.
    static inline const TableDesktop* running = nullptr;

    static void TearDownTestSuite()
    {
        if (running)
            running->stop();
        running = nullptr;
    }

    void SetUp() override
    {
        const TableDesktop& desktop = *GetParam();
        if (running && running->start != desktop.start) {
            running->stop();
            running = nullptr;
        }
        if (!running) {
            std::string why;
            TableStart started = desktop.start(&why);
            if (started != TABLE_STARTED) {
                desktop.stop();
                if (started == TABLE_NOT_HERE)
                    GTEST_SKIP() << why;
                FAIL() << desktop.name << ": " << why;
            }
            running = &desktop;
        }
        ASSERT_TRUE(desktop.reset()) << desktop.name << ": the Editor is not focused";
    }
};

// A desktop that stops answering (SIGSTOP): kova gives up with an error
// within 3 s, checks included, writing nothing, and kova-list says the
// desktop stopped answering; once it goes on, it answers kova again, the
// focus where it was.
TEST_P(EveryDesktop, StoppedDesktopIsAnErrorWithin3s)
{
    const TableDesktop& desktop = *GetParam();
    struct {
        bool list;
        std::vector<std::string> words;
    } runs[] = {
        {false, {"mail*"}},
        {false, {"mail*", "/r"}},
        {true, {"mail*"}},
        {true, {"mail*", "/r"}},
    };
    pid_t answering = desktop.to_stop();
    ASSERT_GT(answering, 0);
    ASSERT_EQ(kill(answering, SIGSTOP), 0);
    {
        Resume resume{answering};
        for (const auto& row : runs) {
            std::string what = std::string(row.list ? "kova-list" : "kova");
            for (const std::string& word : row.words)
                what += " " + word;
            ProgramRun run = desktop.run(row.list, row.words, RUN_LIMIT_MS);
            EXPECT_FALSE(run.stopped) << what << ": still running after " << RUN_LIMIT_MS
                                      << " ms";
            EXPECT_EQ(run.exit_code, 2) << what;
            EXPECT_LT(run.elapsed_ms, GIVE_UP_MS) << what;
            if (row.list) {
                EXPECT_EQ(run.out, "") << what;
                EXPECT_NE(run.err.find("the desktop stopped answering"), std::string::npos)
                    << what << ": " << run.err;
            } else {
                EXPECT_EQ(run.out + run.err, "") << what;
            }
            if (desktop.left_behind) {
                EXPECT_EQ(desktop.left_behind(), "") << what;
            }
        }
    }
    EXPECT_EQ(desktop.run(false, {"mail*", "/r"}, RUN_LIMIT_MS).exit_code, 1)
        << "no READY once the desktop goes on";
    std::string seen;
    EXPECT_TRUE(focus_comes(desktop, TABLE_TITLES[TABLE_EDITOR], &seen))
        << "the focus is on [" << seen << "]";
}

// What a row of the listing's test expects: the title kova-list marks
// and kova then focuses, "" for none (kova answers 2, the Editor keeps the
// focus); the desktop's extra window the row is about, if any.
struct Marking {
    std::string what;
    std::vector<std::string> words;
    std::string marked;
    const TableExtra* extra;
};

// The table's rows, then a row for each window the desktop has besides.
std::vector<Marking> markings(const TableDesktop& desktop)
{
    std::vector<Marking> rows = {
        {"two match: the first made", {"mail*"}, TABLE_TITLES[TABLE_INBOX], nullptr},
        {"words joined, either case", {"MAIL", "-", "DRAFTS"}, TABLE_TITLES[TABLE_DRAFTS],
         nullptr},
        {"the focused one", {"*notes.txt"}, TABLE_TITLES[TABLE_EDITOR], nullptr},
        {"the hidden one: it comes back", {"hidden*"}, TABLE_TITLES[TABLE_HIDDEN], nullptr},
        {"no match", {"news*"}, "", nullptr},
        {"own window: no ancestor of kova's has one", {"*"}, "", nullptr},
    };
    for (const TableExtra& extra : desktop.extras)
        rows.push_back({extra.what, extra.words, extra.marked ? extra.title : "", &extra});
    return rows;
}

// How kova-list calls the window titled title visible.
bool listed_visible(const TableDesktop& desktop, const std::string& title)
{
    if (title == TABLE_TITLES[TABLE_HIDDEN])
        return !desktop.hides || desktop.hidden_visible;
    for (const TableExtra& extra : desktop.extras)
        if (title == extra.title)
            return extra.visible;
    return true;
}

// The windows kova-list lists in a row: the table's, the extra ones made
// with them, and the row's own.
size_t listed_windows(const TableDesktop& desktop, const Marking& row)
{
    size_t windows = TABLE_WINDOWS;
    for (const TableExtra& extra : desktop.extras)
        windows += extra.made == nullptr;
    return windows + (row.extra && row.extra->made);
}

// kova-list names the route and marks the window that kova, given the same
// words, then focuses, as the desktop says from outside; only the hidden
// one (and the extra ones the desktop says so of) is listed as not
// visible, where the route can tell. Each row starts with the Editor
// focused.
TEST_P(EveryDesktop, KovaListMarksTheWindowKovaFocuses)
{
    const TableDesktop& desktop = *GetParam();
    for (const Marking& row : markings(desktop)) {
        const bool own_window = row.extra && row.extra->made;
        if (own_window) {
            ASSERT_TRUE(row.extra->made(true)) << row.what << ": the window was not made";
        }
        ASSERT_TRUE(desktop.reset()) << row.what << ": the Editor is not focused";
        ProgramRun listed = desktop.run(true, row.words, RUN_LIMIT_MS);
        KovaListOutput output;
        EXPECT_EQ(listed.exit_code, 0) << row.what << ": " << listed.err;
        ASSERT_TRUE(kova_list_read(listed.out, &output)) << row.what << ": " << listed.out;
        EXPECT_EQ(output.route.rfind(desktop.route(), 0), 0u) << row.what << ": "
                                                              << output.route;
        if (desktop.listing_amiss) {
            EXPECT_EQ(desktop.listing_amiss(listed.out), "") << row.what << ": " << listed.out;
        }
        EXPECT_EQ(output.entries.size(), listed_windows(desktop, row)) << row.what << ": "
                                                                       << listed.out;
        for (const KovaListEntry& entry : output.entries)
            EXPECT_EQ(entry.visible, listed_visible(desktop, entry.title))
                << row.what << ": " << entry.title;
        std::string marked = kova_list_marked(output);
        ProgramRun run = desktop.run(false, row.words, RUN_LIMIT_MS);
        const bool none = row.marked.empty();
        EXPECT_EQ(marked, row.marked) << row.what << ": " << listed.out;
        EXPECT_EQ(run.exit_code, none ? 2 : 0) << row.what;
        std::string seen;
        EXPECT_TRUE(focus_comes(desktop, none ? TABLE_TITLES[TABLE_EDITOR] : row.marked, &seen))
            << row.what << ": kova-list marked [" << marked << "], the focus is on [" << seen
            << "]";
        if (own_window) {
            EXPECT_TRUE(row.extra->made(false)) << row.what << ": the window is still there";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, EveryDesktop, testing::ValuesIn(table()), row_name);

}  // namespace
