// kova against a real X server and a real window manager. What kova did is
// read back from outside: a client of the test's own reads the root
// window's _NET_ACTIVE_WINDOW and the current desktop.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/e2e/desktop_test.h"
#include "tests/support/run_program.h"

namespace {

class KovaDesktop : public DesktopTest {
protected:
    static ProgramRun kova(std::vector<std::string> words)
    {
        words.insert(words.begin(), KOVA_PATH);
        return run_program(words);
    }
};

TEST_F(KovaDesktop, FocusMovesToTheFirstMatch)
{
    ProgramRun run = kova({"mail*"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), mail_inbox);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST_F(KovaDesktop, LowerCasePatternMatchesMixedCaseTitle)
{
    EXPECT_EQ(kova({"*drafts"}).exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), mail_drafts);
    EXPECT_EQ(kova({"EDITOR", "-", "NOTES.TXT"}).exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

TEST_F(KovaDesktop, CheckOnlyLeavesTheFocus)
{
    EXPECT_EQ(kova({"mail*", "/r"}).exit_code, 1);
    EXPECT_EQ(kova({"news*", "/r"}).exit_code, 2);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

TEST_F(KovaDesktop, NoMatchIsAnError)
{
    EXPECT_EQ(kova({"news*"}).exit_code, 2);
    EXPECT_EQ(kova({"mail"}).exit_code, 2);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

TEST_F(KovaDesktop, WindowOnAnotherDesktop)
{
    xcb_window_t away = make("Away - far");
    ASSERT_TRUE(x_move_to_desktop(&x, away, 2));
    ASSERT_TRUE(x_activate(&x, editor));
    ASSERT_EQ(x_current_desktop(&x), 0u);

    EXPECT_EQ(kova({"away*"}).exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), away);
    EXPECT_EQ(x_current_desktop(&x), 2u);
}

TEST_F(KovaDesktop, MinimizedWindowComesBack)
{
    xcb_window_t hidden = make("Hidden - minimized");
    ASSERT_TRUE(x_minimize(&x, hidden));
    ASSERT_TRUE(x_activate(&x, editor));

    EXPECT_EQ(kova({"hidden*"}).exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), hidden);
    EXPECT_TRUE(x_wait(&x, 5000, [&] { return !x_is_hidden(&x, hidden); }));
}

// Windows a task switcher does not offer are never switched to, even when
// they come first in the list.
TEST_F(KovaDesktop, SkipsWindowsATaskSwitcherDoesNotOffer)
{
    make("Panel - skipped", {.skip_taskbar = true});
    make("Panel - dock", {.window_type = x.ewmh._NET_WM_WINDOW_TYPE_DOCK});
    make("Panel - toolbar", {.window_type = x.ewmh._NET_WM_WINDOW_TYPE_TOOLBAR});
    xcb_window_t dialog =
        make("Panel - dialog", {.window_type = x.ewmh._NET_WM_WINDOW_TYPE_DIALOG});
    ASSERT_TRUE(x_activate(&x, editor));

    EXPECT_EQ(kova({"panel - s*", "/r"}).exit_code, 2);
    EXPECT_EQ(kova({"panel - d*"}).exit_code, 0);  // "dock" comes first
    EXPECT_EQ(x_settled_active_window(&x), dialog);
}

// kova runs under a shell whose parent, this test, owns a window: that
// window is kova's own session, as a terminal emulator's would be. A
// window whose process id belongs to another host is no ancestor.
TEST_F(KovaDesktop, LoneStarSwitchesToTheAncestorsWindow)
{
    make("Remote", {.pid = uint32_t(getpid()), .client_machine = "elsewhere"});
    xcb_window_t terminal =
        make("Terminal", {.pid = uint32_t(getpid())});
    ASSERT_TRUE(x_activate(&x, editor));
    const std::string shell_line = "\"$0\" \"*\" \"$1\"; exit $?";

    ProgramRun run = run_program({"/bin/sh", "-c", shell_line, KOVA_PATH, "/r"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), terminal);

    ASSERT_TRUE(x_activate(&x, editor));
    run = run_program({"/bin/sh", "-c", "\"$0\" \"*\"; exit $?", KOVA_PATH});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), terminal);
}

TEST_F(KovaDesktop, NoWordWritesTheUsageBox)
{
    ProgramRun run = kova({});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.size(), 15u * 51u);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

}  // namespace

namespace {

// Without a reachable desktop every request is an error, and quickly so.
TEST(KovaWithoutDesktop, NoDisplayOrRefusedConnectionIsAnError)
{
    const std::vector<std::vector<std::string>> runs = {
        {"env", "-u", "DISPLAY", KOVA_PATH, "mail*"},
        {"env", "-u", "DISPLAY", KOVA_PATH, "*"},
        {"env", "-u", "DISPLAY", KOVA_PATH, "mail*", "/r"},
        {"env", "DISPLAY=:4093", KOVA_PATH, "mail*"},
        {"env", "DISPLAY=:4093", KOVA_PATH, "*", "/r"},
    };
    for (const std::vector<std::string>& argv : runs) {
        ProgramRun run = run_program(argv);
        EXPECT_EQ(run.exit_code, 2) << argv[argv.size() - 1] << " " << argv[1];
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace
