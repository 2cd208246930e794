// kova on a headless GNOME Shell that starts with its overview open and no
// window focused, as GNOME Shell 40 and later start a session (the tests'
// extension opens it where the headless shell does not). A window mapped
// while the overview holds the stage's grab has its focus queued by
// mutter, which gives it that window as the grab ends: a FOCUS of kova's
// given before then would be false a moment later. So each row waits until
// the shell has settled (no overview, no grab: the tests' extension's
// AwaitSettled) and, a second after kova's answer, reads from outside
// (the extension's List, by gdbus) that exactly kova's window has the
// focus; the second is how long a user would look, not a wait for
// anything.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/support/gnome_test_desktop.h"
#include "tests/support/now_ms.h"

namespace {

constexpr int WAIT_MS = 5000;
constexpr int START_MS = 20000;
constexpr int SETTLE_MS = 3000;
constexpr int64_t LOOK_AFTER_MS = 1000;

// Made in this order at the start, under the overview: the Editor last,
// topmost, and the one whose focus mutter queued.
enum Target { INBOX, DRAFTS, EDITOR, LATE, TARGETS };
const char* const TITLES[TARGETS] = {"Mail - Inbox", "Mail - Drafts", "Editor - notes.txt",
                                     "Late - mapped in the overview"};
constexpr int FIRST_WINDOWS = LATE;

std::string quoted(const char* title)
{
    return std::string("'") + title + "'";
}

// The titles of the windows with the focus (one at most, if all is well)
// and the count of normal windows, from the List.
bool look(std::vector<std::string>* focused, size_t* count)
{
    focused->clear();
    *count = 0;
    std::vector<ListedWindow> windows;
    if (!gnome_list(&windows))
        return false;
    for (const ListedWindow& window : windows) {
        *count += window.type == "normal";
        if (window.focused)
            focused->push_back(window.title);
    }
    return true;
}

bool listed(size_t windows)
{
    std::vector<std::string> focused;
    size_t count = 0;
    for (int64_t deadline = now_ms() + START_MS; now_ms() < deadline;)
        if (look(&focused, &count) && count == windows)
            return true;
    return false;
}

void sleep_until(int64_t at_ms)
{
    for (int64_t left = at_ms - now_ms(); left > 0; left = at_ms - now_ms()) {
        timespec pause{time_t(left / 1000), long(left % 1000) * 1000000};
        nanosleep(&pause, nullptr);
    }
}

class GnomeOverview : public testing::Test {
protected:
    static inline GnomeDesktop desktop{};
    static inline SessionProgram windows{}, late{};
    static inline std::string kova, test_wl;
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = gnome_desktop_start(&desktop, {.overview = true}) &&
            desktop.kova_state == GNOME_EXTENSION_ENABLED && make_windows();
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&late);
        session_program_stop(&windows);
        gnome_desktop_stop(&desktop);
    }

    // kova's environment, and gdbus's.
    static bool make_windows()
    {
        use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
        setenv("HOME", desktop.directory.c_str(), 1);
        kova = gnome_desktop_file(desktop, KOVA_PATH);
        test_wl = gnome_desktop_file(desktop, KOVA_TEST_WL_PATH);
        // The overview is open before the first window is mapped.
        bool shown = false;
        for (int64_t deadline = now_ms() + WAIT_MS; !shown && now_ms() < deadline;)
            shown = gnome_test_call("OverviewShown", {}) == "true";
        std::vector<std::string> argv = {test_wl, "kova-test"};
        argv.insert(argv.end(), TITLES, TITLES + FIRST_WINDOWS);
        if (!shown) {
            fprintf(stderr, "GNOME Shell did not show its overview\n");
            return false;
        }
        return !kova.empty() && !test_wl.empty() &&
            session_program_start(&windows, argv, gnome_session_variables(desktop)) &&
            session_program_await(&windows, "ready", START_MS) && listed(FIRST_WINDOWS);
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "GNOME Shell in its overview with the windows did not start";
    }
};

// What is done before kova runs.
enum Before {
    NOTHING,      // the overview as the shell started
    SHOW,         // the overview shown again
    SHOW_MAPPED,  // the overview shown again, the Late window mapped then
    SHOW_MINIMIZED,
    SHOW_AWAY,    // the target on workspace 2, then the overview shown
    NO_OVERVIEW,  // the overview hidden, the shell settled
};

struct Row {
    const char* what;
    Before before;
    Target target;
    const char* pattern;
};

// Each row's target is not the window that mutter would focus as the
// overview goes: the topmost, or the one mapped last.
const Row ROWS[] = {
    {"started in the overview, nothing focused", NOTHING, INBOX, "mail - inbox"},
    {"a window mapped while the overview was open", SHOW_MAPPED, DRAFTS, "mail - drafts"},
    {"the overview shown again", SHOW, EDITOR, "editor*"},
    {"minimized", SHOW_MINIMIZED, INBOX, "mail - inbox"},
    {"on another workspace", SHOW_AWAY, DRAFTS, "mail - drafts"},
    {"the overview closed", NO_OVERVIEW, EDITOR, "editor*"},
};

bool arrange(const Row& row, SessionProgram* late, const std::string& test_wl,
             const GnomeDesktop& desktop)
{
    bool done = true;
    if (row.before == SHOW_MINIMIZED)
        done = gnome_test_call("Minimize", {quoted(TITLES[row.target])}) == "true";
    if (row.before == SHOW_AWAY)
        done = gnome_test_call("MoveToWorkspace", {quoted(TITLES[row.target]), "1"}) == "true";
    if (row.before != NOTHING && row.before != NO_OVERVIEW)
        done = done && gnome_test_call("ShowOverview", {}) == "true";
    if (row.before == SHOW_MAPPED)
        done = done &&
            session_program_start(late, {test_wl, "kova-test", TITLES[LATE]},
                                  gnome_session_variables(desktop)) &&
            session_program_await(late, "ready", START_MS) && listed(TARGETS);
    if (row.before == NO_OVERVIEW)
        done = gnome_test_call("AwaitSettled", {std::to_string(SETTLE_MS)}) == "true";
    return done && gnome_test_call("OverviewShown", {}) == (row.before == NO_OVERVIEW ? "false" : "true");
}

TEST_F(GnomeOverview, FocusHoldsOnceTheOverviewHasGone)
{
    for (const Row& row : ROWS) {
        ASSERT_TRUE(arrange(row, &late, test_wl, desktop)) << row.what;
        ProgramRun run = run_as_session_user({kova, row.pattern}, 2 * WAIT_MS);
        int64_t answered = now_ms();
        EXPECT_EQ(run.exit_code, 0) << row.what;
        EXPECT_EQ(gnome_test_call("AwaitSettled", {std::to_string(SETTLE_MS)}), "true")
            << row.what;
        sleep_until(answered + LOOK_AFTER_MS);
        std::vector<std::string> focused;
        size_t count = 0;
        ASSERT_TRUE(look(&focused, &count)) << row.what;
        EXPECT_EQ(focused, std::vector<std::string>{TITLES[row.target]}) << row.what;
        if (row.before == SHOW_AWAY) {
            EXPECT_EQ(gnome_test_call("ActiveWorkspace", {}), "1") << row.what;
        }
    }
}

// A grab of the stage that no one lets go (an open menu, a modal dialog)
// keeps the shell from settling, and a focus given under it may be taken
// again as it ends: kova answers ERROR, within its 3 s, and the focus
// stays where it was.
TEST_F(GnomeOverview, AGrabLeftOpenIsAnErrorNotAFalseFocus)
{
    // kova itself takes the overview away first.
    ASSERT_EQ(run_as_session_user({kova, "editor*"}, 2 * WAIT_MS).exit_code, 0);
    ASSERT_EQ(gnome_test_call("AwaitSettled", {std::to_string(SETTLE_MS)}), "true");
    ASSERT_EQ(gnome_test_call("HoldGrab", {"true"}), "true");
    ProgramRun run = run_as_session_user({kova, "mail - inbox"}, 2 * WAIT_MS);
    std::string grabbed = gnome_test_call("HoldGrab", {"false"});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_LT(run.elapsed_ms, 3000);
    EXPECT_EQ(grabbed, "false");
    std::vector<std::string> focused;
    size_t count = 0;
    ASSERT_TRUE(look(&focused, &count));
    EXPECT_EQ(focused, std::vector<std::string>{TITLES[EDITOR]});
}

}  // namespace
