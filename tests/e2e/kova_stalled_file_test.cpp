// kova, kova-list and KOVA2 with the X authority file on a file system
// that stops answering (kova-test-stall-fs, standing in for an NFS or
// sshfs home whose server stopped): the lookup of the file's name, its
// open, or a read is held unanswered. Each gives up with an error within
// 3 s, kova and KOVA2 say nothing, kova-list says that the file could not
// be read in time, and one long-lived program leaves no more than one
// read of the file behind. Skipped where FUSE cannot be mounted.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/held_program.h"
#include "tests/support/run_program.h"
#include "tests/support/stalled_mount.h"
#include "tests/support/x_test_desktop.h"

namespace {

// Longer than any run may take: a run still going then is killed.
constexpr int RUN_LIMIT_MS = 5000;
constexpr int64_t GIVE_UP_MS = 3000;
const std::string COOKIE = "0123456789abcdef";
const char* const STALLS[] = {"lookup", "open", "read"};

// An X server that admits only clients with its cookie, with one window,
// "Probe"; the served file holds the right cookie.
class StalledAuthority : public testing::Test {
protected:
    static inline std::string folder;
    static inline TestDesktop desktop{};
    static inline XClient x{};
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        char pattern[] = "/tmp/kova-stalled-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        folder = pattern;
        std::string server = folder + "/server";
        std::ofstream(server, std::ios::binary)
            << x_authority_entry(X_FAMILY_WILD, "", "", COOKIE);
        setenv("XAUTHORITY", server.c_str(), 1);
        const char* const no_window_manager[] = {KOVA_TEST_X_PATH, "ready", nullptr};
        started = test_desktop_start(&desktop, no_window_manager,
                                     {.authority_file = server.c_str()}) &&
            x_client_open(&x);
        if (!started)
            return;
        xcb_window_t window = x_toplevel_create(&x, "Probe");
        xcb_ewmh_set_client_list(&x.ewmh, x.screen, 1, &window);
        x_round_trip(&x);
    }

    static void TearDownTestSuite()
    {
        x_client_close(&x);
        test_desktop_stop(&desktop);
        unsetenv("XAUTHORITY");
        unlink((folder + "/server").c_str());
        rmdir(folder.c_str());
    }

    StalledMount mount;

    void SetUp() override
    {
        std::string unavailable = fuse_unavailable();
        if (!unavailable.empty())
            GTEST_SKIP() << unavailable;
        ASSERT_TRUE(started) << "Xvfb did not start";
    }

    void TearDown() override { EXPECT_TRUE(stalled_mount_stop(&mount)) << mount.mountpoint; }

    // The served authority file, held at stall.
    void serve(const char* stall)
    {
        std::string error;
        ASSERT_TRUE(stalled_mount_start(&mount, KOVA_TEST_STALL_FS_PATH, "Xauthority",
                                        x_authority_entry(X_FAMILY_WILD, "", "", COOKIE),
                                        stall, &error))
            << error;
    }
};

// Served without a stall, the file lets kova in: the stalls below are the
// file system's, not the file's.
TEST_F(StalledAuthority, AnAnsweringFileLetsKovaIn)
{
    ASSERT_NO_FATAL_FAILURE(serve("none"));
    ProgramRun run = run_program_for(
        {"env", "XAUTHORITY=" + mount.file, KOVA_PATH, "probe", "/r"}, RUN_LIMIT_MS);
    EXPECT_EQ(run.exit_code, 1) << run.err;
}

TEST_F(StalledAuthority, KovaAndKovaListGiveUpWithin3s)
{
    for (const char* stall : STALLS) {
        ASSERT_NO_FATAL_FAILURE(serve(stall));
        struct {
            const char* what;
            const char* program;
            std::vector<std::string> words;
            const char* err;  // a part of what it says there
        } rows[] = {
            {"kova probe /r", KOVA_PATH, {"probe", "/r"}, ""},
            {"kova probe", KOVA_PATH, {"probe"}, ""},
            {"kova-list probe", KOVA_LIST_PATH, {"probe"},
             "the X authority file, which holds the cookie for DISPLAY="},
        };
        for (const auto& row : rows) {
            std::vector<std::string> argv = {"env", "XAUTHORITY=" + mount.file, row.program};
            argv.insert(argv.end(), row.words.begin(), row.words.end());
            ProgramRun run = run_program_for(argv, RUN_LIMIT_MS);
            EXPECT_FALSE(run.stopped) << row.what << ", " << stall << ": still running after "
                                      << RUN_LIMIT_MS << " ms";
            EXPECT_EQ(run.exit_code, 2) << row.what << ", " << stall;
            EXPECT_EQ(run.out, "") << row.what << ", " << stall;
            if (row.err[0]) {
                EXPECT_NE(run.err.find(row.err), std::string::npos)
                    << row.what << ", " << stall << ": " << run.err;
                EXPECT_NE(run.err.find("could not be read in time"), std::string::npos)
                    << row.what << ", " << stall << ": " << run.err;
            } else {
                EXPECT_EQ(run.err, "") << row.what << ", " << stall;
            }
            EXPECT_LT(run.elapsed_ms, GIVE_UP_MS) << row.what << ", " << stall;
        }
        EXPECT_GE(stalled_mount_held(&mount), 1) << stall << ": nothing was held";
        EXPECT_TRUE(stalled_mount_stop(&mount)) << mount.mountpoint;
    }
}

// Two KOVA2 calls in one regina: the first waits out the request's time
// and leaves its read of the file running; the second finds it still
// under way and gives up at once, asking the file system nothing. While
// regina waits after them, it runs its own thread and that one read's.
TEST_F(StalledAuthority, Kova2LeavesOneReadBehind)
{
    char path[] = "/tmp/kova2-test-XXXXXX.rexx";
    int fd = mkstemps(path, 5);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << "/* kova2 test */\n"
                        << "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
                        << "say KOVA2('probe', '/r')\n"
                        << "say KOVA2('probe', '/r')\n"
                        << "say 'waiting'\n"
                        << "pull .\n";
    for (const char* stall : STALLS) {
        ASSERT_NO_FATAL_FAILURE(serve(stall));
        HeldProgram regina;
        ASSERT_TRUE(held_program_start(&regina, {"env", "XAUTHORITY=" + mount.file,
                                                 std::string("LD_LIBRARY_PATH=") + KOVA2_DIR,
                                                 "regina", path}));
        // Long enough for both calls to wait out their time, so that a
        // second read left behind shows as such.
        bool waiting = held_program_wait_for(&regina, "waiting\n", 2 * int(GIVE_UP_MS) + 2000);
        int threads = thread_count(regina.pid);
        int held = stalled_mount_held(&mount);
        EXPECT_EQ(held_program_end(&regina, RUN_LIMIT_MS), 0) << stall;
        EXPECT_TRUE(waiting) << stall << ": " << regina.said;
        EXPECT_EQ(regina.said, "ERROR:\nERROR:\nwaiting\n") << stall;
        EXPECT_EQ(threads, 2) << stall << ": regina's own thread and one read";
        EXPECT_EQ(held, 1) << stall << ": requests held";
        EXPECT_TRUE(stalled_mount_stop(&mount)) << mount.mountpoint;
    }
    unlink(path);
}

}  // namespace
