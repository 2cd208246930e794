// SIGPIPE held back during writes: the hold takes back only the SIGPIPE of
// a write that failed, and leaves one that someone else sent to the process.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/shared/posix/sigpipe_hold.h"
#include "tests/support/held_program.h"

namespace {

volatile sig_atomic_t delivered = 0;

void count_sigpipe(int)
{
    delivered = delivered + 1;
}

bool sigpipe_pending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipe_blocked()
{
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

// Raises SIGPIPE on this thread the way a failed write does.
void write_to_closed_pipe()
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
}

struct HoldRow {
    bool sent_by_someone_else;  // kill(getpid(), SIGPIPE) during the hold
    bool own_write_fails;       // a write to a pipe with no reader
    bool own_write_failed;      // what the caller tells sigpipe_hold_end
    int delivered_after;        // SIGPIPEs the handler sees after the hold
    const char* shows;
};

TEST(SigpipeHold, TakesBackOnlyTheOwnSigpipe)
{
    // A signal sent to the process goes to any thread that does not block
    // it, so the rows below need this thread to be the only one.
    ASSERT_EQ(thread_count(getpid()), 1);
    struct sigaction counting{}, previous{};
    counting.sa_handler = count_sigpipe;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(sigaction(SIGPIPE, &counting, &previous), 0);

    const HoldRow rows[] = {
        {true, false, false, 1, "someone else's SIGPIPE is delivered after"},
        {false, true, true, 0, "the own write's SIGPIPE is taken back"},
        {true, true, true, 1,
         "own and someone else's: the own is taken, the other delivered"},
        {false, true, false, 1, "a caller that saw no failure keeps it"},
        {false, false, true, 0, "nothing pending: nothing taken or waited for"},
        {false, false, false, 0, "no SIGPIPE at all"},
    };
    for (const HoldRow& row : rows) {
        delivered = 0;
        SigpipeHold hold;
        sigpipe_hold_begin(&hold);
        EXPECT_TRUE(sigpipe_blocked()) << row.shows;
        if (row.sent_by_someone_else)
            kill(getpid(), SIGPIPE);
        if (row.own_write_fails)
            write_to_closed_pipe();
        EXPECT_EQ(delivered, 0) << "held back: " << row.shows;
        EXPECT_EQ(sigpipe_pending(),
                  row.sent_by_someone_else || row.own_write_fails)
            << row.shows;
        sigpipe_hold_end(&hold, row.own_write_failed);
        EXPECT_FALSE(sigpipe_blocked()) << "mask restored: " << row.shows;
        EXPECT_EQ(delivered, row.delivered_after) << row.shows;
        EXPECT_FALSE(sigpipe_pending()) << row.shows;
    }

    sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
