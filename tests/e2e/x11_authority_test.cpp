// kova on an X server that admits only clients with a cookie, the way real
// desktops run, reached over its local socket and over loopback TCP as a
// display forwarded by ssh -X is. The runs show that kova finds the right
// entry of the authority file and that a wrong one keeps it out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/x_test_desktop.h"

namespace {

const std::string COOKIE = "0123456789abcdef";
const std::string WRONG_COOKIE = "fedcba9876543210";

std::string entry(uint16_t family, const std::string& address,
                  const std::string& number, const std::string& cookie)
{
    return x_authority_entry(family, address, number, cookie);
}

class X11Authority : public testing::Test {
protected:
    std::string directory;
    TestDesktop desktop{};
    XClient x{};

    std::string write_authority(const std::string& name, const std::string& bytes)
    {
        std::string path = directory + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A desktop with no window manager and one mapped window, "Probe". The
    // test also writes _NET_CLIENT_LIST itself, but no _NET_SUPPORTING_WM_CHECK:
    // kova may read the root either way and finds the window.
    void start(bool listen_tcp)
    {
        char pattern[] = "/tmp/kova-auth-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        std::string server_file =
            write_authority("server", entry(X_FAMILY_WILD, "", "", COOKIE));
        setenv("XAUTHORITY", server_file.c_str(), 1);
        const char* const no_window_manager[] = {KOVA_TEST_X_PATH, "ready", nullptr};
        ASSERT_TRUE(test_desktop_start(&desktop, no_window_manager,
                                       {.authority_file = server_file.c_str(),
                                        .listen_tcp = listen_tcp}));
        ASSERT_TRUE(x_client_open(&x));
        xcb_window_t window = x_toplevel_create(&x, "Probe");
        ASSERT_NE(window, XCB_WINDOW_NONE);
        xcb_ewmh_set_client_list(&x.ewmh, x.screen, 1, &window);
        x_round_trip(&x);
    }

    void SetUp() override { start(false); }

    void TearDown() override
    {
        x_client_close(&x);
        test_desktop_stop(&desktop);
        unsetenv("XAUTHORITY");
        for (const char* name : {"server", "client", "probe.rexx"})
            unlink((directory + "/" + name).c_str());
        rmdir(directory.c_str());
    }

    int kova_with(const std::string& authority, const std::string& display = "")
    {
        std::string path = write_authority("client", authority);
        std::vector<std::string> argv = {"env", "XAUTHORITY=" + path};
        if (!display.empty())
            argv.push_back("DISPLAY=" + display);
        argv.insert(argv.end(), {KOVA_PATH, "probe", "/r"});
        return run_program(argv).exit_code;
    }
};

TEST_F(X11Authority, TheRightEntryGetsIn)
{
    std::string number = desktop.display.substr(1);
    std::string here = x_host_name();
    EXPECT_EQ(kova_with(entry(X_FAMILY_WILD, "", "", COOKIE)), 1) << "wild";
    EXPECT_EQ(kova_with(entry(X_FAMILY_LOCAL, here, number, COOKIE)), 1)
        << "this host";
    EXPECT_EQ(kova_with(entry(X_FAMILY_LOCAL, here, "", COOKIE)), 1)
        << "any display";
    EXPECT_EQ(kova_with(entry(X_FAMILY_LOCAL, "elsewhere", number, "wrong cookie 16b") +
                        entry(X_FAMILY_LOCAL, here, number + "9", "wrong cookie 16b") +
                        entry(X_FAMILY_LOCAL, here, number, COOKIE)),
              1)
        << "entries for other hosts and displays are passed over";
}

TEST_F(X11Authority, AWrongOrMissingCookieKeepsKovaOut)
{
    std::string number = desktop.display.substr(1);
    EXPECT_EQ(kova_with(entry(X_FAMILY_WILD, "", "", WRONG_COOKIE)), 2);
    EXPECT_EQ(kova_with(entry(X_FAMILY_LOCAL, "elsewhere", number, COOKIE)), 2);
    EXPECT_EQ(kova_with(""), 2);
    EXPECT_EQ(kova_with(entry(X_FAMILY_WILD, "", "", COOKIE).substr(0, 20)), 2);
}

// kova-list says that the server refused kova, and where kova read the
// cookie; with the right one it lists the window.
TEST_F(X11Authority, KovaListTellsARefusal)
{
    struct {
        const char* what;
        std::string authority;
        int exit_code;
        const char* said;  // a part of its output
    } rows[] = {
        {"wrong cookie", entry(X_FAMILY_WILD, "", "", WRONG_COOKIE), 2,
         "refused kova's connection"},
        {"no cookie", "", 2, "refused kova's connection"},
        {"the right cookie", entry(X_FAMILY_WILD, "", "", COOKIE), 0, "  Probe\n"},
    };
    for (const auto& row : rows) {
        std::string path = write_authority("client", row.authority);
        ProgramRun run = run_program({"env", "XAUTHORITY=" + path, KOVA_LIST_PATH, "probe"});
        EXPECT_EQ(run.exit_code, row.exit_code) << row.what;
        EXPECT_NE((run.out + run.err).find(row.said), std::string::npos)
            << row.what << ": " << run.out << run.err;
        if (row.exit_code == 2) {
            EXPECT_NE(run.err.find("(" + path + ")"), std::string::npos) << run.err;
        }
    }
}

// Whatever keeps kova out of the X server, nothing of it is written: kova
// exits 2 with both streams empty, KOVA2 in a real regina answers ERROR:
// with nothing on standard error, and kova-list exits 2 naming the
// server's reason where the server gave one. The server's set-up refusal
// is what libxcb itself would print.
TEST_F(X11Authority, EveryFailureToConnectIsSilent)
{
    std::string script = directory + "/probe.rexx";
    std::ofstream(script) << "/* probe */\n"
                          << "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
                          << "say KOVA2('probe', 'r')\n";
    // A display number that nothing listens on: far above those the test
    // desktops take (each the lowest free one), so that none starts there
    // while the test runs.
    int number = 64999;
    while (access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0)
        number--;
    std::string absent = ":" + std::to_string(number);
    struct {
        const char* what;
        std::string authority;
        std::string display;  // "": the test's
        bool stopped;         // the server stopped with SIGSTOP
        const char* reason;   // what kova-list must name; nullptr: no reason
    } rows[] = {
        {"wrong cookie", entry(X_FAMILY_WILD, "", "", WRONG_COOKIE), "", false,
         "Invalid MIT-MAGIC-COOKIE-1 key"},
        {"no authority at all", "", "", false,
         "Authorization required, but no authorization protocol specified"},
        {"a server that stopped answering", entry(X_FAMILY_WILD, "", "", COOKIE), "", true,
         nullptr},
        {"nothing listening", entry(X_FAMILY_WILD, "", "", COOKIE), absent, false, nullptr},
    };
    for (const auto& row : rows) {
        std::string path = write_authority("client", row.authority);
        std::vector<std::string> env = {"env", "XAUTHORITY=" + path,
                                        "LD_LIBRARY_PATH=" + std::string(KOVA2_DIR)};
        if (!row.display.empty())
            env.push_back("DISPLAY=" + row.display);
        if (row.stopped) {
            ASSERT_EQ(kill(desktop.xvfb, SIGSTOP), 0);
        }
        Resume resume{row.stopped ? desktop.xvfb : 0};
        auto with = [&](std::vector<std::string> argv) {
            argv.insert(argv.begin(), env.begin(), env.end());
            return run_program_for(argv, 5000);
        };
        ProgramRun kova = with({KOVA_PATH, "probe", "/r"});
        EXPECT_EQ(kova.exit_code, 2) << row.what;
        EXPECT_EQ(kova.out, "") << row.what;
        EXPECT_EQ(kova.err, "") << row.what;
        ProgramRun rexx = with({"regina", script});
        EXPECT_EQ(rexx.out, "ERROR:\n") << row.what << ": " << rexx.err;
        EXPECT_EQ(rexx.err, "") << row.what;
        ProgramRun list = with({KOVA_LIST_PATH, "probe"});
        EXPECT_EQ(list.exit_code, 2) << row.what;
        if (row.reason) {
            EXPECT_NE((list.out + list.err).find(std::string("\"") + row.reason + "\""),
                      std::string::npos)
                << row.what << ": " << list.out << list.err;
        }
    }
}

// An authority file far past any real one's size: kova reads no more
// than its bound of it and gives up within the request's 3 s, though the
// right cookie comes after 4 GiB of holes (a sparse file, read as zeros:
// entries of another family).
TEST_F(X11Authority, AHugeFileIsAnErrorWithin3s)
{
    std::string path = directory + "/client";
    std::string cookie = entry(X_FAMILY_WILD, "", "", COOKIE);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pwrite(fd, cookie.data(), cookie.size(), off_t(4) << 30), ssize_t(cookie.size()));
    close(fd);
    ProgramRun run =
        run_program_for({"env", "XAUTHORITY=" + path, KOVA_PATH, "probe", "/r"}, 10000);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_LT(run.elapsed_ms, 3000);
}

// The same server listening on TCP as well. A display forwarded by ssh -X
// is localhost:N, and its cookie is filed under this host's name as a local
// display's is.
class X11AuthorityTcp : public X11Authority {
protected:
    void SetUp() override { start(true); }
};

TEST_F(X11AuthorityTcp, LoopbackDisplayWithTheHostsCookie)
{
    std::string number = desktop.display.substr(1);
    struct {
        const char* host;
        const std::string& cookie;
        int expected;
    } rows[] = {
        {"localhost", COOKIE, 1},
        {"127.0.0.1", COOKIE, 1},
        {"localhost", WRONG_COOKIE, 2},
        {"127.0.0.1", WRONG_COOKIE, 2},
    };
    for (const auto& row : rows)
        EXPECT_EQ(kova_with(entry(X_FAMILY_LOCAL, x_host_name(), number, row.cookie),
                            row.host + (":" + number)),
                  row.expected)
            << row.host << ":" << number << " with cookie " << row.cookie;
}

}  // namespace
