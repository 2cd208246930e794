// kova through the wlroots foreign-toplevel backend on the compositors other
// than sway that offer it (labwc, wayfire, phoc, cage), each run headless as
// the session's user where the release has it and it starts so, and on the
// tests' own compositor (kova-fake-wlr) for what no real one does on
// demand: a wlroots of the test's choosing read from its executable, an
// executable kova may not read, a window closed before its details came, a
// compositor that dies mid-list. What kova did is read from outside: by
// kova-test-wlr over the same protocol, or from what the fake compositor
// was asked to activate.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/now_ms.h"
#include "tests/support/run_program.h"
#include "tests/support/sway_test_desktop.h"
#include "tests/support/wayland_test_desktop.h"
#include "tests/support/wlr_compositors.h"

namespace {

constexpr int START_MS = 20000;
constexpr int WAIT_MS = 5000;
constexpr int RUN_MS = 10000;   // kova's runs are killed after this
constexpr int ERROR_MS = 3000;  // kova answers within this

// The windows, in the order they are made.
enum Target { INBOX, DRAFTS, EDITOR, TARGETS };
const char* const TITLES[TARGETS] = {"Mail - Inbox", "Mail - Drafts", "Editor - notes.txt"};

std::string compositor_name(const testing::TestParamInfo<Compositor>& info)
{
    const char* const names[COMPOSITORS] = {"Labwc", "Wayfire", "Phoc", "Cage"};
    return names[info.param];
}

// This process's environment made the session's on the desktop, with no
// variable that names another desktop or bus.
void use_desktop(const WaylandDesktop& desktop)
{
    use_wayland_session(desktop.runtime_dir, desktop.wayland_display, "");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// What kova-test-wlr says: each toplevel's title with its states.
struct Seen {
    std::string activated;  // the title of the activated one; "" none
    std::vector<std::string> minimized;
    std::vector<std::string> titles;
};

Seen seen_from_outside()
{
    Seen seen{};
    ProgramRun run = run_program_for({KOVA_TEST_WLR_PATH, "list"}, RUN_MS);
    std::istringstream lines(run.out);
    std::string states, title;
    while (lines >> states && std::getline(lines, title)) {
        title.erase(0, 1);
        seen.titles.push_back(title);
        if (states.find('a') != std::string::npos)
            seen.activated = title;
        if (states.find('m') != std::string::npos)
            seen.minimized.push_back(title);
    }
    return seen;
}

class WlrKova : public testing::TestWithParam<Compositor> {
protected:
    WaylandDesktop desktop{};
    SessionProgram windows{0, -1, -1, ""};

    void SetUp() override
    {
        std::string why;
        if (!compositor_start(&desktop, GetParam(), now_ms() + START_MS, &why))
            GTEST_SKIP() << why;
        use_desktop(desktop);
        ProgramRun offers = run_program_for({KOVA_TEST_WLR_PATH, "list"}, RUN_MS);
        if (offers.exit_code == 3)
            GTEST_SKIP() << name() << " offers no zwlr_foreign_toplevel_manager_v1";
        ASSERT_EQ(offers.exit_code, 0) << "kova-test-wlr could not list: " << offers.err;
        // The session's user runs a copy: the build tree may be out of its
        // reach. One program makes the windows, one at a time, in order.
        std::vector<std::string> words = {wayland_desktop_program(desktop, KOVA_TEST_WL_PATH),
                                          "kova-test"};
        words.insert(words.end(), TITLES, TITLES + TARGETS);
        ASSERT_TRUE(session_program_start(&windows, words, wayland_session_variables(desktop)));
        ASSERT_TRUE(session_program_await(&windows, "ready", START_MS))
            << "kova-test-wl's windows were not made on " << name();
        ASSERT_TRUE(await("all three windows listed", [] {
            return seen_from_outside().titles.size() == TARGETS;
        }));
        ASSERT_TRUE(reset());
    }

    void TearDown() override
    {
        session_program_stop(&windows);
        wayland_desktop_stop(&desktop);
    }

    // Waits for holds() on the desktop, asked again after each answer.
    template <typename Holds>
    static bool await(const std::string& what, Holds holds)
    {
        for (int64_t deadline = now_ms() + WAIT_MS; now_ms() < deadline;)
            if (holds())
                return true;
        ADD_FAILURE() << "no " << what << " within " << WAIT_MS << " ms";
        return false;
    }

    // Every row starts from the Editor activated.
    bool reset()
    {
        ProgramRun run = run_program_for({KOVA_TEST_WLR_PATH, "activate", TITLES[EDITOR]}, RUN_MS);
        if (run.exit_code != 0)
            ADD_FAILURE() << "the Editor was not activated: " << run.err;
        return run.exit_code == 0 &&
            await("the Editor activated",
                  [] { return seen_from_outside().activated == TITLES[EDITOR]; });
    }

    const char* name() const { return COMPOSITOR_PROGRAMS[GetParam()]; }
};

struct Row {
    const char* what;
    std::vector<std::string> words;
    int exit_code;
    Target activated;  // afterwards; EDITOR: unchanged
};

const Row ROWS[] = {
    // the first match in the order the windows were made, whatever order
    // this compositor's wlroots announces them in
    {"two match: the older wins", {"mail*"}, 0, INBOX},
    // a check changes nothing
    {"check", {"mail*", "/r"}, 1, EDITOR},
    {"no match", {"news*"}, 2, EDITOR},
    // the protocol names no process: kova has no window of its own here
    {"own window, none", {"*"}, 2, EDITOR},
};

TEST_P(WlrKova, Rows)
{
    for (const Row& row : ROWS) {
        ASSERT_TRUE(reset()) << row.what;
        std::vector<std::string> argv = {KOVA_PATH};
        argv.insert(argv.end(), row.words.begin(), row.words.end());
        ProgramRun run = run_program_for(argv, RUN_MS);
        EXPECT_EQ(run.exit_code, row.exit_code) << name() << ": " << row.what;
        EXPECT_EQ(seen_from_outside().activated, TITLES[row.activated])
            << name() << ": " << row.what;
    }
}

// A minimized window is shown again and activated.
TEST_P(WlrKova, MinimizedIsRestored)
{
    ProgramRun minimize =
        run_program_for({KOVA_TEST_WLR_PATH, "minimize", TITLES[DRAFTS]}, RUN_MS);
    if (minimize.exit_code != 0)
        GTEST_SKIP() << name() << " does not minimize a window a client asks it to: "
                     << minimize.err;
    EXPECT_EQ(run_program_for({KOVA_PATH, "mail - drafts"}, RUN_MS).exit_code, 0);
    Seen seen = seen_from_outside();
    EXPECT_EQ(seen.activated, TITLES[DRAFTS]);
    EXPECT_EQ(seen.minimized, std::vector<std::string>{}) << name();
}

INSTANTIATE_TEST_SUITE_P(Compositors, WlrKova, testing::Values(LABWC, WAYFIRE, PHOC, CAGE),
                         compositor_name);

// ---- the tests' own compositor ----

// The copies of kova-fake-wlr by the wlroots their executable needs.
enum Links { NO_WLROOTS, WLROOTS_0_17_SONAME, WLROOTS_0_19, WLROOTS_0_20 };

// program                   the library beside it
const char* const FAKES[][2] = {
    {KOVA_FAKE_WLR_PATH, nullptr},
    {KOVA_FAKE_WLR_10_PATH, KOVA_STUB_WLROOTS_10_PATH},
    {KOVA_FAKE_WLR_0_19_PATH, KOVA_STUB_WLROOTS_0_19_PATH},
    {KOVA_FAKE_WLR_0_20_PATH, KOVA_STUB_WLROOTS_0_20_PATH},
};

const std::vector<std::string> NEWEST_FIRST = {TITLES[EDITOR], TITLES[DRAFTS], TITLES[INBOX]};
const std::vector<std::string> OLDEST_FIRST = {TITLES[INBOX], TITLES[DRAFTS], TITLES[EDITOR]};

struct FakeRow {
    const char* what;
    Links links;
    std::vector<std::string> options;    // kova-fake-wlr's
    std::vector<std::string> toplevels;  // in the order announced
    bool deleted;           // its executable is removed once it runs
    int exit_code;          // of kova 'mail*'
    const char* activated;  // what kova asked the fake to activate; "" nothing
};

const FakeRow FAKE_ROWS[] = {
    // the order: read backwards only from a wlroots up to 0.19
    {"wlroots 0.19 announces newest first: read backwards", WLROOTS_0_19, {}, NEWEST_FIRST,
     false, 0, TITLES[INBOX]},
    {"wlroots 0.17's soname, newest first: read backwards", WLROOTS_0_17_SONAME, {},
     NEWEST_FIRST, false, 0, TITLES[INBOX]},
    {"wlroots 0.20 announces oldest first: kept", WLROOTS_0_20, {}, OLDEST_FIRST, false, 0,
     TITLES[INBOX]},
    {"no shared wlroots: kept as announced", NO_WLROOTS, {}, OLDEST_FIRST, false, 0,
     TITLES[INBOX]},
    {"executable deleted since it started: still read", WLROOTS_0_19, {}, NEWEST_FIRST, true,
     0, TITLES[INBOX]},
    // wlroots 0.19 there, but kova may not read it: the announced order
    {"executable closed to kova: kept as announced", WLROOTS_0_19, {"--not-dumpable"},
     OLDEST_FIRST, false, 0, TITLES[INBOX]},
    // faults
    {"a window closed before its done is left out", WLROOTS_0_20, {},
     {"-" + std::string(TITLES[INBOX]), TITLES[DRAFTS], TITLES[EDITOR]}, false, 0,
     TITLES[DRAFTS]},
    {"the compositor dies mid-list", WLROOTS_0_20, {"--die-after", "2"}, OLDEST_FIRST, false, 2,
     ""},
    {"the compositor hears the activation and does not activate", WLROOTS_0_20, {"--deaf"},
     OLDEST_FIRST, false, 2, TITLES[INBOX]},
};

// The activations the fake compositor was asked for, from its log.
std::vector<std::string> activations(const WaylandDesktop& desktop)
{
    std::vector<std::string> asked;
    std::istringstream lines(wayland_desktop_log(desktop));
    const std::string prefix = "activated ";
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            asked.push_back(line.substr(prefix.size()));
    return asked;
}

// kova runs as the session's user, as the fake does: a process of the same
// user may read another's /proc/PID/exe only while that one is dumpable.
TEST(WlrFakeKova, OrderAndFaults)
{
    for (const FakeRow& row : FAKE_ROWS) {
        WaylandDesktop desktop{};
        ASSERT_TRUE(wayland_desktop_prepare(&desktop, "fake-wlr")) << row.what;
        std::string kova = wayland_desktop_program(desktop, KOVA_PATH);
        std::string fake = wayland_desktop_program(desktop, FAKES[row.links][0]);
        ASSERT_FALSE(kova.empty() || fake.empty()) << row.what;
        if (FAKES[row.links][1]) {
            ASSERT_FALSE(wayland_desktop_program(desktop, FAKES[row.links][1]).empty());
        }
        std::vector<std::string> argv = {fake, "--focused", TITLES[EDITOR]};
        argv.insert(argv.end(), row.options.begin(), row.options.end());
        argv.insert(argv.end(), row.toplevels.begin(), row.toplevels.end());
        std::string awaited;
        ASSERT_TRUE(wayland_desktop_launch(&desktop, argv, {}, now_ms() + START_MS, &awaited))
            << row.what << ": no " << awaited << "; its log:\n" << wayland_desktop_log(desktop);
        if (row.deleted) {
            ASSERT_EQ(unlink(fake.c_str()), 0) << row.what;
        }
        use_desktop(desktop);
        ProgramRun run = run_as_session_user({kova, "mail*"}, RUN_MS);
        EXPECT_EQ(run.exit_code, row.exit_code) << row.what << "; kova: " << run.err;
        EXPECT_LT(run.elapsed_ms, ERROR_MS) << row.what;
        std::vector<std::string> asked = activations(desktop);
        std::vector<std::string> expected;
        if (row.activated[0])
            expected.push_back(row.activated);
        EXPECT_EQ(asked, expected) << row.what;
        wayland_desktop_stop(&desktop);
    }
}

}  // namespace
