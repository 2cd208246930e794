// The REXX library as scripts meet it: the real regina loads the built
// libkova2.so through RxFuncAdd, on the test desktop. What the calls did
// is read back from outside through _NET_ACTIVE_WINDOW.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "tests/e2e/desktop_test.h"
#include "tests/support/run_program.h"

namespace {

class Kova2Regina : public DesktopTest {
protected:
    std::string script_path;

    void SetUp() override
    {
        DesktopTest::SetUp();
        setenv("LD_LIBRARY_PATH", KOVA2_DIR, 1);
        char path[] = "/tmp/kova2-test-XXXXXX.rexx";
        int fd = mkstemps(path, 5);
        ASSERT_GE(fd, 0);
        close(fd);
        script_path = path;
    }

    void TearDown() override
    {
        unlink(script_path.c_str());
        DesktopTest::TearDown();
    }

    // Runs the lines after the RxFuncAdd call as a regina script.
    ProgramRun rexx(const std::string& lines)
    {
        std::ofstream(script_path)
            << "/* kova2 test */\n"
            << "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
            << lines;
        return run_program({"regina", script_path});
    }
};

TEST_F(Kova2Regina, FocusMovesTheFocus)
{
    ProgramRun run = rexx("say KOVA2('mail*')\n");
    EXPECT_EQ(run.out, "FOCUS:\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), mail_inbox);

    run = rexx("say KOVA2('Mail - D', '') KOVA2('*drafts', 'r')\n");
    EXPECT_EQ(run.out, "ERROR: FOCUS:\n");
    EXPECT_EQ(x_settled_active_window(&x), mail_drafts);
}

TEST_F(Kova2Regina, ReadyAndErrorLeaveTheFocus)
{
    ProgramRun run = rexx(
        "say KOVA2('mail*', '/r') KOVA2('MAIL*', '/Rx') KOVA2('news*', '/r')"
        " KOVA2('news*') KOVA2('')\n");
    EXPECT_EQ(run.out, "READY: READY: ERROR: ERROR: ERROR:\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

TEST_F(Kova2Regina, NoArgumentRaisesError40AfterTheUsageBox)
{
    ProgramRun run = rexx(
        "signal on syntax\n"
        "r = KOVA2()\n"
        "say 'returned' r\n"
        "exit 1\n"
        "syntax:\n"
        "say 'error' rc\n"
        "exit 0\n");
    EXPECT_EQ(run.out, "error 40\n");
    EXPECT_EQ(run.exit_code, 0);
    ASSERT_EQ(run.err.size(), 15u * 51u);
    EXPECT_EQ(run.err.substr(51, 51),
              "\xB3 KOVA2 REXX Function call syntax:               \xB3\n");
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

TEST_F(Kova2Regina, ExampleScript)
{
    ProgramRun run = run_program({"regina", EXAMPLE_SCRIPT, "*INBOX"});
    EXPECT_EQ(run.out, "Switched to the first window matching *INBOX\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), mail_inbox);

    run = run_program({"regina", EXAMPLE_SCRIPT, "news*", "/r"});
    EXPECT_EQ(run.out,
              "No window matches news*, or kova cannot reach this desktop: kova-list 'news*' tells which\n");
    EXPECT_EQ(run.exit_code, 1);
}

TEST_F(Kova2Regina, ThousandCallsInOneScript)
{
    ProgramRun run = rexx(
        "counts. = 0\n"
        "do i = 1 to 1000\n"
        "  select\n"
        "    when i // 3 = 0 then r = KOVA2('mail*', '/r')\n"
        "    when i // 3 = 1 then r = KOVA2('news*')\n"
        "    otherwise r = KOVA2('*inbox')\n"
        "  end\n"
        "  counts.r = counts.r + 1\n"
        "end\n"
        "f = 'FOCUS:'; r = 'READY:'; e = 'ERROR:'\n"
        "say counts.f counts.r counts.e\n");
    EXPECT_EQ(run.out, "333 333 334\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), mail_inbox);
}

}  // namespace
