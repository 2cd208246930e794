// kova and KOVA2 on displays that stop answering: KOVA2 on an X server
// stopped with SIGSTOP (kova and kova-list there, as on every desktop:
// e2e/kova_every_desktop_test), and kova on a TCP peer that accepts
// connections and never replies. Each gives up with an error within 3 s,
// and leaves no process behind: this test adopts whatever a run leaves, so
// anything left running shows.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/desktop_test.h"
#include "tests/support/held_program.h"
#include "tests/support/run_program.h"
#include "tests/support/silent_resolver.h"

namespace {

// Longer than any run may take: a run still going then is killed.
constexpr int RUN_LIMIT_MS = 5000;
constexpr int64_t GIVE_UP_MS = 3000;

struct GivingUp {
    const char* what;
    std::vector<std::string> argv;
    int exit_code;
    const char* out;
    const char* err = "";  // a part of what it says there
};

void expect_gives_up(const GivingUp& row, const std::vector<pid_t>& known)
{
    ProgramRun run = run_program_for(row.argv, RUN_LIMIT_MS);
    EXPECT_FALSE(run.stopped) << row.what << ": still running after "
                              << RUN_LIMIT_MS << " ms";
    EXPECT_EQ(run.exit_code, row.exit_code) << row.what;
    EXPECT_EQ(run.out, row.out) << row.what;
    EXPECT_NE(run.err.find(row.err), std::string::npos) << row.what << ": " << run.err;
    EXPECT_LT(run.elapsed_ms, GIVE_UP_MS) << row.what;
    std::vector<pid_t> left = stop_strays(known);
    EXPECT_TRUE(left.empty()) << row.what << ": left " << left.size()
                              << " process(es) running, such as " << left[0];
}

std::string write_script(const std::string& lines)
{
    char path[] = "/tmp/kova2-test-XXXXXX.rexx";
    int fd = mkstemps(path, 5);
    if (fd < 0)
        return "";
    close(fd);
    std::ofstream(path) << "/* kova2 test */\n"
                        << "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
                        << lines;
    return path;
}

class FrozenXServer : public DesktopTest {
protected:
    static void SetUpTestSuite()
    {
        DesktopTest::SetUpTestSuite();
        started = started && adopt_orphans();
    }
};

TEST_F(FrozenXServer, Kova2GivesUp)
{
    std::string check_script = write_script("say KOVA2('mail*', '/r')\n");
    std::string switch_script = write_script("say KOVA2('mail*')\n");
    ASSERT_FALSE(check_script.empty() || switch_script.empty());
    setenv("LD_LIBRARY_PATH", KOVA2_DIR, 1);
    const std::vector<pid_t> desktop_processes = {desktop.xvfb,
                                                  desktop.window_manager};
    const GivingUp rows[] = {
        {"KOVA2('mail*', '/r')", {"regina", check_script}, 0, "ERROR:\n"},
        {"KOVA2('mail*')", {"regina", switch_script}, 0, "ERROR:\n"},
    };
    {
        ASSERT_EQ(kill(desktop.xvfb, SIGSTOP), 0);
        Resume resume{desktop.xvfb};
        for (const GivingUp& row : rows)
            expect_gives_up(row, desktop_processes);
    }
    EXPECT_EQ(x_settled_active_window(&x), editor);
    unlink(check_script.c_str());
    unlink(switch_script.c_str());
}

// A listening socket that is never accepted from: the kernel completes
// the connection from the backlog, and nothing ever answers on it.
TEST(SilentDisplay, KovaGivesUpOnAPeerThatNeverReplies)
{
    x_session_only();
    ASSERT_TRUE(adopt_orphans());
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    int number = 0;
    for (int n = 100; n < 1000 && number == 0; n++) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(6000 + n));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address),
                 sizeof address) == 0)
            number = n;
    }
    EXPECT_NE(number, 0) << "no free port for a display";
    EXPECT_EQ(listen(listener, 8), 0);
    std::string display = "DISPLAY=127.0.0.1:" + std::to_string(number);
    const GivingUp rows[] = {
        {"kova mail* /r", {"env", display, "XAUTHORITY=/dev/null", KOVA_PATH,
                           "mail*", "/r"}, 2, ""},
        {"kova mail*", {"env", display, "XAUTHORITY=/dev/null", KOVA_PATH,
                        "mail*"}, 2, ""},
        {"kova-list mail*", {"env", display, "XAUTHORITY=/dev/null", KOVA_LIST_PATH,
                             "mail*"}, 2, "", "the desktop stopped answering"},
    };
    if (number != 0)
        for (const GivingUp& row : rows)
            expect_gives_up(row, {});
    close(listener);
}

// Eight KOVA2 calls in one regina on a display whose host no name server
// answers: the first waits out the request's time for its lookup and
// leaves it running; the seven after it find that lookup still under way
// and give up at once. While regina waits after them, it runs its own
// thread and that one lookup's.
TEST(UnansweredName, Kova2LeavesOneLookupBehind)
{
    constexpr int CALLS = 8;
    std::string calls;
    for (int i = 0; i < CALLS; i++)
        calls += "say KOVA2('mail*', '/r')\n";
    std::string script = write_script(calls + "say 'waiting'\npull .\n");
    std::string conf = silent_resolver_conf();
    ASSERT_FALSE(script.empty() || conf.empty());
    HeldProgram regina;
    ASSERT_TRUE(held_program_start(&regina,
                                   {"env", "DISPLAY=kova-unanswered.invalid:0",
                                    std::string("LD_LIBRARY_PATH=") + KOVA2_DIR, "regina",
                                    script},
                                   silent_resolver_enter, conf.c_str()));
    // Long enough for every call to wait out its time, so that a run that
    // leaves a lookup a call shows as such.
    bool waiting = held_program_wait_for(&regina, "waiting\n", CALLS * int(GIVE_UP_MS) + 5000);
    int threads = thread_count(regina.pid);
    int exit_code = held_program_end(&regina, RUN_LIMIT_MS);
    unlink(script.c_str());
    silent_resolver_remove(conf);
    if (exit_code == 127)
        GTEST_SKIP() << regina.said;
    std::string errors;
    for (int i = 0; i < CALLS; i++)
        errors += "ERROR:\n";
    EXPECT_TRUE(waiting) << regina.said;
    EXPECT_EQ(regina.said, errors + "waiting\n");
    EXPECT_EQ(threads, 2) << "regina's own thread and one lookup";
    EXPECT_EQ(exit_code, 0);
}

}  // namespace
