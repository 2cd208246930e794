// kova on a headless KWin through the KDE Plasma backend. kova runs as the
// session's user from a copy that a .desktop file grants KWin's window
// management; DISPLAY is never set, so the X11 backend is out of the
// picture. What kova did is read back from outside by kova-test-plasma, a
// second client of the same protocol: the active window, and which are
// minimized.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kwin_test_desktop.h"

namespace {

constexpr int WAIT_MS = 5000;
constexpr int START_MS = 20000;

// The fixture's windows, in the order they are made.
enum Target { INBOX, DRAFTS, EDITOR, HIDDEN, TARGETS };

const char* const TITLES[TARGETS] = {
    "Mail - Inbox",
    "Mail - Drafts",
    "Editor - notes.txt",
    "Hidden - minimized",
};

struct Seen {
    std::vector<std::string> titles;  // in the order KWin announced them
    std::string active;
    std::vector<std::string> minimized;
};

class KwinKova : public testing::Test {
protected:
    static inline KwinDesktop desktop{};
    static inline SessionProgram windows{};
    static inline std::string kova, kova_undeclared, plasma;
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = kwin_desktop_start(&desktop) && (use_session(), make_windows());
    }

    // kova's environment, and kova-test-plasma's: DISPLAY never.
    static void use_session()
    {
        for (const char* name : {"DISPLAY", "WINDOWID", "SWAYSOCK", "I3SOCK", "WAYLAND_SOCKET"})
            unsetenv(name);
        setenv("XDG_RUNTIME_DIR", desktop.runtime_dir.c_str(), 1);
        setenv("WAYLAND_DISPLAY", desktop.wayland_display.c_str(), 1);
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&windows);
        kwin_desktop_stop(&desktop);
    }

    static bool make_windows()
    {
        kova = kwin_desktop_program(desktop, KOVA_PATH, "kova", true);
        kova_undeclared = kwin_desktop_program(desktop, KOVA_PATH, "kova-undeclared", false);
        plasma = kwin_desktop_program(desktop, KOVA_TEST_PLASMA_PATH, "kova-test-plasma", true);
        std::vector<std::string> argv = {
            kwin_desktop_program(desktop, KOVA_TEST_WL_PATH, "kova-test-wl", false),
            "kova-test"};
        for (const char* title : TITLES)
            argv.push_back(title);
        if (kova.empty() || kova_undeclared.empty() || plasma.empty() || argv[0].empty() ||
            !session_program_start(&windows, argv, kwin_session_variables(desktop)) ||
            !session_program_await(&windows, "ready", START_MS))
            return false;
        // Mapped is not yet announced: each look is a round trip of its own.
        Seen seen;
        for (int64_t deadline = now_ms() + START_MS; now_ms() < deadline;)
            if (look(&seen) && seen.titles.size() == TARGETS)
                return true;
        fprintf(stderr, "KWin did not announce the test's windows\n");
        return false;
    }

    static int64_t now_ms()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    }

    // kova-test-plasma, after the action when one is given.
    static bool look(Seen* seen, const std::vector<std::string>& action = {})
    {
        std::vector<std::string> argv = {plasma};
        argv.insert(argv.end(), action.begin(), action.end());
        ProgramRun run = kwin_run_as_session_user(argv, 2 * WAIT_MS);
        *seen = {};
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.size() < 3)
                return false;
            std::string title = line.substr(3);
            seen->titles.push_back(title);
            if (line[0] == 'A')
                seen->active = title;
            if (line[1] == 'M')
                seen->minimized.push_back(title);
        }
        return run.exit_code == 0;
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "KWin with the test's windows did not start";
        ASSERT_TRUE(reset());
    }

    // The state every row starts from: the Drafts stacked above the Inbox,
    // the Editor active, the Hidden one minimized.
    static bool reset()
    {
        Seen seen;
        return look(&seen, {"activate", TITLES[DRAFTS]}) &&
            look(&seen, {"minimize", TITLES[HIDDEN]}) &&
            look(&seen, {"activate", TITLES[EDITOR]}) &&
            seen.active == TITLES[EDITOR] &&
            seen.minimized == std::vector<std::string>{TITLES[HIDDEN]};
    }
};

struct Row {
    const char* what;
    std::vector<std::string> words;
    int exit_code;
    Target active;  // afterwards; EDITOR: unchanged
};

const Row ROWS[] = {
    // the first match in the order the windows were made, not the
    // stacking order (the Drafts are above the Inbox)
    {"two match: the older wins", {"mail*"}, 0, INBOX},
    {"in either case", {"MAIL", "-", "DRAFTS"}, 0, DRAFTS},
    {"the active one", {"*notes.txt"}, 0, EDITOR},
    // a check leaves the focus and the minimized window alone
    {"check", {"mail*", "/r"}, 1, EDITOR},
    {"check, minimized", {"hidden*", "/r"}, 1, EDITOR},
    // no match
    {"no match", {"news*"}, 2, EDITOR},
    {"no match, check", {"news*", "/r"}, 2, EDITOR},
    {"a prefix without *", {"mail"}, 2, EDITOR},
    // a minimized window comes back
    {"minimized: it is shown", {"hidden*"}, 0, HIDDEN},
    // kova's own window: no ancestor of kova here (the test) has one
    {"own window, none", {"*"}, 2, EDITOR},
};

TEST_F(KwinKova, Rows)
{
    for (const Row& row : ROWS) {
        ASSERT_TRUE(reset()) << row.what;
        std::vector<std::string> argv = {kova};
        argv.insert(argv.end(), row.words.begin(), row.words.end());
        EXPECT_EQ(kwin_run_as_session_user(argv, 2 * WAIT_MS).exit_code, row.exit_code)
            << row.what;
        Seen seen;
        ASSERT_TRUE(look(&seen)) << row.what;
        EXPECT_EQ(seen.active, TITLES[row.active]) << row.what;
        std::vector<std::string> minimized;
        if (row.active != HIDDEN)
            minimized.push_back(TITLES[HIDDEN]);
        EXPECT_EQ(seen.minimized, minimized) << row.what;
    }
}

// What the rows' first match rests on: KWin announces its windows in the
// order they were made, whatever was raised since.
TEST_F(KwinKova, AnnouncedInTheOrderMade)
{
    Seen seen;
    ASSERT_TRUE(look(&seen, {"activate", TITLES[INBOX]}));
    EXPECT_EQ(seen.titles, std::vector<std::string>(TITLES, TITLES + TARGETS));
}

// A program that no .desktop file grants the window management is not
// offered it: the backend declines, and with DISPLAY unset no other takes
// the session.
TEST_F(KwinKova, UngrantedProgramDeclines)
{
    for (const char* pattern : {"mail*", "*notes.txt"}) {
        EXPECT_EQ(kwin_run_as_session_user({kova_undeclared, pattern}, 2 * WAIT_MS).exit_code, 2)
            << pattern;
        Seen seen;
        ASSERT_TRUE(look(&seen));
        EXPECT_EQ(seen.active, TITLES[EDITOR]) << pattern;
    }
}

// A KWin that stops answering (SIGSTOP): kova gives up with an error
// within 3 s, checks included.
TEST_F(KwinKova, StoppedKwinIsAnErrorWithin3s)
{
    ASSERT_EQ(kill(desktop.kwin.pid, SIGSTOP), 0);
    {
        Resume resume{desktop.kwin.pid};
        for (const char* check : {"", "/r"}) {
            std::vector<std::string> argv = {kova, "mail*"};
            if (*check)
                argv.push_back(check);
            ProgramRun run = kwin_run_as_session_user(argv, 10000);
            EXPECT_EQ(run.exit_code, 2) << check;
            EXPECT_LT(run.elapsed_ms, 3000) << check;
        }
    }
    Seen seen;
    EXPECT_TRUE(look(&seen));
    EXPECT_EQ(seen.active, TITLES[EDITOR]);
}

}  // namespace
