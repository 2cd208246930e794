// kova on a headless KWin through the KDE Plasma backend. kova runs as the
// session's user from a copy that a .desktop file grants KWin's window
// management; DISPLAY is never set, so the X11 backend is out of the
// picture. What kova did is read back from outside by kova-test-plasma, a
// second client of the same protocol: the active window, and which are
// minimized.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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
        setenv("DBUS_SESSION_BUS_ADDRESS", desktop.bus_address.c_str(), 1);
    }

    // KWin's current virtual desktop, counted from 1, through its D-Bus;
    // 0 when it does not answer.
    static int current_desktop()
    {
        ProgramRun run = kwin_run_as_session_user(
            {"dbus-send", "--session", "--print-reply=literal", "--dest=org.kde.KWin",
             "/KWin", "org.kde.KWin.currentDesktop"},
            WAIT_MS);
        // "   int32 N"
        size_t blank = run.out.rfind(' ');
        return run.exit_code == 0 && blank != std::string::npos
            ? atoi(run.out.c_str() + blank + 1) : 0;
    }

    // Shows desktop 2, where no window is; true once KWin says so.
    static bool away()
    {
        ProgramRun run = kwin_run_as_session_user(
            {"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/KWin",
             "org.kde.KWin.setCurrentDesktop", "int32:2"},
            WAIT_MS);
        return run.exit_code == 0 && current_desktop() == 2;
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

    // The state every row starts from: desktop 1 with every window, the
    // Drafts stacked above the Inbox, the Editor active, the Hidden one
    // minimized.
    static bool reset()
    {
        Seen seen;
        return look(&seen, {"activate", TITLES[DRAFTS]}) && current_desktop() == 1 &&
            look(&seen, {"minimize", TITLES[HIDDEN]}) &&
            look(&seen, {"activate", TITLES[EDITOR]}) &&
            seen.active == TITLES[EDITOR] &&
            seen.minimized == std::vector<std::string>{TITLES[HIDDEN]};
    }
};

struct Row {
    const char* what;
    bool away;  // run from desktop 2, where no window is
    std::vector<std::string> words;
    int exit_code;
    Target active;  // afterwards; EDITOR: unchanged
};

const Row ROWS[] = {
    // the first match in the order the windows were made, not the
    // stacking order (the Drafts are above the Inbox)
    {"two match: the older wins", false, {"mail*"}, 0, INBOX},
    {"in either case", false, {"MAIL", "-", "DRAFTS"}, 0, DRAFTS},
    {"the active one", false, {"*notes.txt"}, 0, EDITOR},
    // a check leaves the focus and the minimized window alone
    {"check", false, {"mail*", "/r"}, 1, EDITOR},
    {"check, minimized", false, {"hidden*", "/r"}, 1, EDITOR},
    // no match
    {"no match", false, {"news*"}, 2, EDITOR},
    {"no match, check", false, {"news*", "/r"}, 2, EDITOR},
    {"a prefix without *", false, {"mail"}, 2, EDITOR},
    // a minimized window comes back
    {"minimized: it is shown", false, {"hidden*"}, 0, HIDDEN},
    // a window on another desktop: KWin goes back there
    {"from another desktop", true, {"mail*"}, 0, INBOX},
    {"check, from another desktop", true, {"mail*", "/r"}, 1, EDITOR},
    // kova's own window: no ancestor of kova here (the test) has one
    {"own window, none", false, {"*"}, 2, EDITOR},
};

TEST_F(KwinKova, Rows)
{
    for (const Row& row : ROWS) {
        ASSERT_TRUE(reset()) << row.what;
        if (row.away) {
            ASSERT_TRUE(away()) << row.what;
        }
        std::vector<std::string> argv = {kova};
        argv.insert(argv.end(), row.words.begin(), row.words.end());
        EXPECT_EQ(kwin_run_as_session_user(argv, 2 * WAIT_MS).exit_code, row.exit_code)
            << row.what;
        Seen seen;
        ASSERT_TRUE(look(&seen)) << row.what;
        // KWin leaves no window active on an empty desktop.
        EXPECT_EQ(seen.active, row.away && row.exit_code != 0 ? "" : TITLES[row.active])
            << row.what;
        EXPECT_EQ(current_desktop(), row.away && row.exit_code != 0 ? 2 : 1) << row.what;
        std::vector<std::string> minimized;
        if (row.active != HIDDEN)
            minimized.push_back(TITLES[HIDDEN]);
        EXPECT_EQ(seen.minimized, minimized) << row.what;
    }
}

// A FIFO in the desktop's directory that the session's user may open.
std::string fifo(const KwinDesktop& desktop, const std::string& name)
{
    std::string path = desktop.directory + "/" + name;
    unlink(path.c_str());
    if (mkfifo(path.c_str(), 0600) != 0 || chown(path.c_str(), SESSION_UID, SESSION_GID) != 0)
        return "";
    return path;
}

// kova '*' run by a program that has a window, as in a terminal,
// switches back to that window: KWin names each window's process, and the
// window's process is kova's ancestor. (foot, the terminal of the sway
// tests, dies of SIGFPE on KWin's virtual output.) The shell starts kova's
// subshell and then becomes kova-test-wl, so that the subshell's parent is
// the window's process.
TEST_F(KwinKova, LoneStarInAWindowsChild)
{
    std::string go = fifo(desktop, "go");
    std::string done = fifo(desktop, "done");
    ASSERT_FALSE(go.empty() || done.empty());
    // Both ends are held here, so neither open in the shell waits.
    int go_fd = open(go.c_str(), O_RDWR | O_CLOEXEC);
    int done_fd = open(done.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(go_fd, 0);
    ASSERT_GE(done_fd, 0);
    const std::string terminal = "Terminal - sh";
    SessionProgram parent;
    ASSERT_TRUE(session_program_start(
        &parent,
        {"sh", "-c",
         "(read go < \"$1\"; \"$0\" '*'; echo $? > \"$2\") & exec \"$3\" kova-test \"$4\"",
         kova, go, done, kwin_desktop_program(desktop, KOVA_TEST_WL_PATH, "kova-test-wl", false),
         terminal},
        kwin_session_variables(desktop)));
    ASSERT_TRUE(session_program_await(&parent, "ready", START_MS));
    Seen seen;
    bool listed = false;
    for (int64_t deadline = now_ms() + START_MS; !listed && now_ms() < deadline;)
        listed = look(&seen) && seen.titles.size() == TARGETS + 1 &&
            seen.titles.back() == terminal;
    std::string titles;
    for (const std::string& title : seen.titles)
        titles += "[" + title + "]";
    ASSERT_TRUE(listed) << "the parent's window is not listed: " << titles;
    EXPECT_TRUE(reset());
    ASSERT_EQ(write(go_fd, "go\n", 3), 3);

    std::string answer;
    pollfd readable{done_fd, POLLIN, 0};
    if (poll(&readable, 1, 10000) == 1) {
        char buffer[16];
        ssize_t got = read(done_fd, buffer, sizeof buffer);
        answer.assign(buffer, size_t(got > 0 ? got : 0));
    }
    EXPECT_EQ(answer, "0\n");
    EXPECT_TRUE(look(&seen));
    EXPECT_EQ(seen.active, terminal);

    // The window closes only now: a window that closes hands the focus
    // on, which must not race the check above.
    session_program_stop(&parent);
    close(go_fd);
    close(done_fd);
    bool gone = false;
    for (int64_t deadline = now_ms() + WAIT_MS; !gone && now_ms() < deadline;)
        gone = look(&seen) && seen.titles.size() == TARGETS;
    EXPECT_TRUE(gone);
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
