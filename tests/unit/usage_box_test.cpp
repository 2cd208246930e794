// The usage box, byte for byte, as it reaches file descriptor 2.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>

#include <rexxsaa.h>

#include "cli/kova_main.h"
#include "core/usage_box.h"
#include "tests/unit/stderr_capture.h"

extern "C" RexxFunctionHandler KOVA2;

namespace {

// Written out in full rather than built, so that a fault in the framing code
// cannot hide in the expectation.
const char* const PROGRAM_BOX[] = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF\n",
    "\xB3 KOVA REXX Function call syntax:                \xB3\n",
    "\xB3                                                \xB3\n",
    "\xB3 Retstr=KOVA(task_name [,\"/r\"]);                \xB3\n",
    "\xB3                                                \xB3\n",
    "\xB3 Returns: FOCUS:/READY:/ERROR:                  \xB3\n",
    "\xB3                                                \xB3\n",
    "\xB3 FOCUS:  task named was made focus.             \xB3\n",
    "\xB3 READY:  /r suppressed FOCUS:                   \xB3\n",
    "\xB3 ERROR:  Error occurred during processing.      \xB3\n",
    "\xB3                                                \xB3\n",
    "\xB3 Control returns immediately to caller in all   \xB3\n",
    "\xB3 cases.  When FOCUS:, then desktop focus has    \xB3\n",
    "\xB3 changed as requested.                          \xB3\n",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
    "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9\n",
};

// Stands in for index 1 of PROGRAM_BOX. The extra digit in the name takes one padding blank, so
// the line stays at 51 bytes: two borders, 48 bytes between them and the newline.
const char LIBRARY_LINE_2[] =
    "\xB3 KOVA2 REXX Function call syntax:               \xB3\n";
// Stands in for index 3 of PROGRAM_BOX. The function name is in lower case here, unlike the line
// it replaces.
const char LIBRARY_LINE_4[] =
    "\xB3 Retstr=kova2(task_name [,\"/r\"]);               \xB3\n";

std::vector<std::string> box_writes(UsageVariant variant)
{
    // Only the call under test runs between begin and end, as other output to descriptor 2 would
    // join the captured writes.
    StderrCapture capture = stderr_capture_begin();
    print_usage_box(variant);
    return stderr_capture_end(capture);
}

std::vector<std::string> expected_box(UsageVariant variant)
{
    std::vector<std::string> lines(std::begin(PROGRAM_BOX), std::end(PROGRAM_BOX));
    if (variant == LIBRARY) {
        lines[1] = LIBRARY_LINE_2;
        lines[3] = LIBRARY_LINE_4;
    }
    return lines;
}

TEST(UsageBox, EachVariantIsFifteenExactWritesOfFiftyOneBytes)
{
    for (UsageVariant variant : {PROGRAM, LIBRARY}) {
        std::vector<std::string> writes = box_writes(variant);
        // Comparing whole vectors checks the number of writes and their order as well as the
        // bytes.
        EXPECT_EQ(writes, expected_box(variant)) << "variant " << variant;
        for (const std::string& line : writes)
            EXPECT_EQ(line.size(), 51u) << line;
    }
}

// A standard error that takes no byte, closed or full: the box's writes
// fail, and the callers answer as they do when it is written, kova with
// exit code 2 and KOVA2 with an invalid call whose result is ERROR:.
TEST(UsageBox, UnwritableStandardErrorLeavesTheCallersAnswer)
{
    const struct {
        const char* what;
        const char* file;  // put on descriptor 2; nullptr: 2 closed
    } rows[] = {
        {"closed (EBADF)", nullptr},
        {"/dev/full (ENOSPC)", "/dev/full"},
    };
    const char* const no_words[] = {"kova", nullptr};
    for (const auto& row : rows) {
        int saved = dup(2);
        close(2);
        if (row.file) {
            ASSERT_EQ(open(row.file, O_WRONLY), 2) << row.what;
        }
        char buffer[16] = {};
        RXSTRING result{sizeof buffer, buffer};
        int exit_code = kova_main(1, no_words);
        APIRET returned = KOVA2("KOVA2", 0, nullptr, "SESSION", &result);
        dup2(saved, 2);
        close(saved);
        EXPECT_EQ(exit_code, 2) << row.what;
        EXPECT_EQ(returned, APIRET(-1)) << row.what;
        EXPECT_EQ(std::string(result.strptr, result.strlength), "ERROR:") << row.what;
    }
}

TEST(UsageBox, ReaderGoneRaisesNoSignal)
{
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // With the read end closed before the box is printed, the first write already finds no reader.
    close(pipe_ends[0]);
    int saved = dup(2);
    dup2(pipe_ends[1], 2);
    close(pipe_ends[1]);
    print_usage_box(PROGRAM);  // EPIPE; SIGPIPE would end this process
    dup2(saved, 2);
    close(saved);

    // Surviving the call is not enough: a SIGPIPE that was blocked during the writes would still
    // be pending here and strike once unblocked.
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

}  // namespace
