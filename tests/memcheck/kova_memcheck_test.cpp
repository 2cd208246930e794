// valgrind's memcheck over the built kova, on every path of the console
// program, and over regina running 1000 KOVA2 calls of the built
// libkova2.so, on a private Xvfb with openbox. A memory error or a block
// left allocated at the exit, lost or still reachable, makes valgrind exit
// with MEMCHECK_FAILED: kova keeps nothing past a request. What regina and
// the C library keep is suppressed by tests/memcheck/regina.supp. What each
// run did is read back from outside, so that a run under valgrind is known
// to have taken its path.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/desktop_test.h"
#include "tests/support/run_program.h"

namespace {

constexpr int MEMCHECK_FAILED = 99;

std::vector<std::string> under_memcheck(const std::vector<std::string>& argv)
{
    std::vector<std::string> command = {
        VALGRIND_PATH, "--quiet", "--error-exitcode=" + std::to_string(MEMCHECK_FAILED),
        "--leak-check=full", "--show-leak-kinds=all", "--errors-for-leak-kinds=all",
        "--suppressions=" REGINA_SUPPRESSIONS};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// valgrind's own lines on standard error start with ==PID==.
bool has_valgrind_report(const std::string& err)
{
    return std::regex_search(err, std::regex("(^|\n)==[0-9]+=="));
}

class KovaMemcheck : public DesktopTest {};

TEST_F(KovaMemcheck, EveryPathOfTheConsoleProgram)
{
    xcb_window_t terminal = make_own("Terminal", {.pid = uint32_t(getpid())});
    ASSERT_TRUE(x_activate(&x, editor));
    struct Row {
        const char* path;
        std::vector<std::string> words;
        bool without_display;
        int exit_code;
        xcb_window_t active;  // afterwards
    };
    const std::string too_long(64, 'x');
    const Row rows[] = {
        {"the usage box", {}, false, 2, editor},
        {"check-only, a match", {"mail*", "/r"}, false, 1, editor},
        {"check-only, no match", {"news*", "/r"}, false, 2, editor},
        {"no match", {"news*"}, false, 2, editor},
        {"a too long pattern", {too_long}, false, 2, editor},
        {"no display", {"mail*"}, true, 2, editor},
        {"an activation", {"mail*"}, false, 0, mail_inbox},
        {"the own window", {"*"}, false, 0, terminal},
    };
    for (const Row& row : rows) {
        std::vector<std::string> argv = {KOVA_PATH};
        argv.insert(argv.end(), row.words.begin(), row.words.end());
        std::string display = getenv("DISPLAY");
        if (row.without_display)
            unsetenv("DISPLAY");
        ProgramRun run = run_program(under_memcheck(argv));
        setenv("DISPLAY", display.c_str(), 1);
        EXPECT_EQ(run.exit_code, row.exit_code) << row.path << "\n" << run.err;
        EXPECT_FALSE(has_valgrind_report(run.err)) << row.path << "\n" << run.err;
        EXPECT_EQ(x_settled_active_window(&x), row.active) << row.path;
        EXPECT_EQ(run.out, "") << row.path;
    }
}

// 1000 calls in one interpreter, so that a leak of a call adds up: 400
// activations, back and forth between two windows, 200 check-only calls
// that find a window and 200 that do not, 200 too long patterns; and the
// call with no argument, which regina turns into its error 40.
TEST_F(KovaMemcheck, ReginaWithAThousandKova2Calls)
{
    char path[] = "/tmp/kova2-memcheck-XXXXXX.rexx";
    int fd = mkstemps(path, 5);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path)
        << "/* 1000 KOVA2 calls */\n"
           "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
           "count. = 0\n"
           "long = copies('x', 64)\n"
           "do i = 1 to 200\n"
           "  results = KOVA2('mail - inbox') KOVA2('editor*') KOVA2('mail*', '/r'),\n"
           "    KOVA2('news*', '/r') KOVA2(long)\n"
           "  do w = 1 to words(results)\n"
           "    r = strip(word(results, w), 'T', ':')\n"
           "    count.r = count.r + 1\n"
           "  end\n"
           "end\n"
           "signal on syntax\n"
           "r = KOVA2()\n"
           "exit 1\n"
           "syntax:\n"
           "say count.FOCUS count.READY count.ERROR 'error' rc\n"
           "exit 0\n";
    setenv("LD_LIBRARY_PATH", KOVA2_DIR, 1);
    ProgramRun run = run_program(under_memcheck({"regina", path}));
    unsetenv("LD_LIBRARY_PATH");
    unlink(path);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "400 200 400 error 40\n");
    EXPECT_FALSE(has_valgrind_report(run.err)) << run.err;
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

}  // namespace
