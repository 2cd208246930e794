// The REXX library as scripts meet it: the real regina loads the built
// libkova2.so through RxFuncAdd, on the test desktop. What the calls did
// is read back from outside through _NET_ACTIVE_WINDOW.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/desktop_test.h"
#include "tests/support/run_program.h"

namespace {

class Kova2Regina : public DesktopTest {
protected:
    std::string script_path;

    void SetUp() override
    {
        DesktopTest::SetUp();
        // The regina child inherits this, so the loader can find the library that RxFuncAdd names
        // only as 'kova2'.
        setenv("LD_LIBRARY_PATH", KOVA2_DIR, 1);
        // mkstemps fills in the X's in place, so this must be a writable array; the 5 below is the
        // length of ".rexx".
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

    // Runs the lines after the RxFuncAdd call as a regina script, through
    // the words of env before it (an env that sets its variables).
    ProgramRun rexx(const std::string& lines, std::vector<std::string> env = {})
    {
        std::ofstream(script_path)
            << "/* kova2 test */\n"
            << "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
            << lines;
        env.insert(env.end(), {"regina", script_path});
        return run_program(env);
    }
};

// The build folder as the README gives it to LD_LIBRARY_PATH, relative to
// the working folder: env run in the folder above it, with that variable
// the build folder's own name.
std::vector<std::string> relative_library_path()
{
    const std::string folder = KOVA2_DIR;
    size_t slash = folder.rfind('/');
    return {"env", "-C", folder.substr(0, slash), "LD_LIBRARY_PATH=" + folder.substr(slash + 1)};
}

const char NO_LIBRARY[] =
    "kova2.rexx: Regina cannot load libkova2.so, the library kova2: install the kova"
    " package, or set LD_LIBRARY_PATH to the folder kova was built in\n";

TEST_F(Kova2Regina, FocusMovesTheFocus)
{
    ProgramRun run = rexx("say KOVA2('mail*')\n");
    EXPECT_EQ(run.out, "FOCUS:\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), mail_inbox);

    // Without a star, 'Mail - D' does not match as a prefix. An 'r' without its slash does not ask
    // for a check, so the second call switches.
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
    // Fatal, because `substr(51, 51)`, the second 51-byte line, would throw on output shorter than
    // 51 bytes.
    ASSERT_EQ(run.err.size(), 15u * 51u);
    EXPECT_EQ(run.err.substr(51, 51),
              "\xB3 KOVA2 REXX Function call syntax:               \xB3\n");
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

// The example's exit codes are kova's.
TEST_F(Kova2Regina, ExampleScriptExitsAsKova)
{
    struct Row {
        std::vector<std::string> words;
        std::string out;
        int exit_code;
        xcb_window_t active_after;
    };
    const std::string none =
        "No window matches news*, or kova cannot reach this desktop: kova-list 'news*' tells which\n";
    const Row rows[] = {
        {{"mail*", "/r"}, "A window matches mail*\n", 1, editor},  // READY
        {{"news*", "/r"}, none, 2, editor},                         // ERROR
        {{"news*"}, none, 2, editor},
        {{"*INBOX"}, "Switched to the first window matching *INBOX\n", 0, mail_inbox},  // FOCUS
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {"regina", EXAMPLE_SCRIPT};
        argv.insert(argv.end(), row.words.begin(), row.words.end());
        std::string shown = row.words[0] + (row.words.size() > 1 ? " " + row.words[1] : "");
        ProgramRun run = run_program(argv);
        EXPECT_EQ(run.out, row.out) << shown;
        EXPECT_EQ(run.err, "") << shown;
        EXPECT_EQ(run.exit_code, row.exit_code) << shown;
        EXPECT_EQ(x_settled_active_window(&x), row.active_after) << shown;
    }
}

// LD_LIBRARY_PATH=build, as the README has it: the library finds its
// backend modules from where it lies itself.
TEST_F(Kova2Regina, ExampleScriptWithARelativeLibraryPath)
{
    std::vector<std::string> argv = relative_library_path();
    argv.insert(argv.end(), {"regina", EXAMPLE_SCRIPT, "*drafts"});
    ProgramRun run = run_program(argv);
    EXPECT_EQ(run.out, "Switched to the first window matching *drafts\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), mail_drafts);
}

// Loaded through a relative LD_LIBRARY_PATH, the library still never looks
// for a module relative to the working folder: the script moves to a
// folder whose build folder of the same name holds a module that does not
// load, and its first call loads the real one.
TEST_F(Kova2Regina, RelativeLibraryPathIsNotReadFromTheWorkingFolder)
{
    char trap[] = "/tmp/kova2-trap-XXXXXX";
    ASSERT_TRUE(mkdtemp(trap));
    const std::string folder = KOVA2_DIR;
    const std::string planted = std::string(trap) + folder.substr(folder.rfind('/'));
    ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
    std::ofstream(planted + "/libkova-x11.so") << "not a module\n";
    ProgramRun run = rexx("call directory '" + std::string(trap) + "'\n"
                          "say directory() KOVA2('mail*', '/r')\n",
                          relative_library_path());
    EXPECT_EQ(run.out, std::string(trap) + " READY:\n") << run.err;
    unlink((planted + "/libkova-x11.so").c_str());
    rmdir(planted.c_str());
    rmdir(trap);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

// With no libkova2.so the loader can find, the example says so in one line
// and exits as kova does for ERROR; it never hands KOVA2 to the shell.
TEST_F(Kova2Regina, ExampleScriptWithoutTheLibrary)
{
    const std::vector<std::string> unaided = {"env", "-u", "LD_LIBRARY_PATH"};
    if (rexx("exit RxFuncQuery('KOVA2')\n", unaided).exit_code == 0)
        GTEST_SKIP() << "an installed libkova2.so is found without LD_LIBRARY_PATH";
    std::vector<std::string> argv = unaided;
    argv.insert(argv.end(), {"regina", EXAMPLE_SCRIPT, "mail*"});
    ProgramRun run = run_program(argv);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, NO_LIBRARY);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

TEST_F(Kova2Regina, ThousandCallsInOneScript)
{
    // Remainder 1 occurs 334 times in 1 to 1000 (1, 4, ... 1000), the others 333 times each. The
    // tail of `counts.r` is the answer itself, so `r` can be reused afterwards to look up a total.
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
    // Call 998 is the last to switch; 999 only checks and 1000 matches nothing.
    EXPECT_EQ(x_settled_active_window(&x), mail_inbox);
}

}  // namespace
