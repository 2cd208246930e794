// kova, kova-list and KOVA2 in the real regina against desktops of the
// tests' own (kova-hostile-peer) that do what no real one does on demand:
// a sway that streams events in place of a reply, a compositor that
// floods, one that announces toplevels without end, lists longer than a
// Window List holds, a wl_display.error with terminal escapes in its
// message, and on the session bus a shell (kova-bus-peer) that answers
// with, or sends unasked, messages past what a request may hold. Each run
// answers within the request's bound, writes nothing on stderr (kova-list
// says why there, made visible), and its peak resident
// size stays within the bound: all read from outside the run.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/now_ms.h"
#include "tests/support/run_program.h"
#include "tests/support/sway_test_desktop.h"
#include "tests/support/wayland_test_desktop.h"

namespace {

constexpr int START_MS = 10000;
// Longer than any run may take: a run still going then is killed.
constexpr int RUN_LIMIT_MS = 5000;
constexpr int64_t BOUND_MS = 3000;
// The most a request may hold, kova and kova-list alike.
constexpr int64_t RSS_BOUND_KB = 64 << 10;
// Runs of each case: a stream that outruns the reader shows in some runs
// only.
constexpr int RUNS = 3;

// A peer started on a desktop of its own, with the programs copied there
// for the session's user, and this process's session made the peer's.
struct Peer {
    WaylandDesktop desktop;
    std::string kova, kova_list, library_folder;
};

bool peer_start(Peer* peer, const std::vector<std::string>& words, std::string* why)
{
    if (!wayland_desktop_prepare(&peer->desktop, "hostile")) {
        *why = "no desktop folder";
        return false;
    }
    peer->kova = wayland_desktop_program(peer->desktop, KOVA_PATH);
    peer->kova_list = wayland_desktop_program(peer->desktop, KOVA_LIST_PATH);
    std::string library = wayland_desktop_program(peer->desktop, KOVA2_PATH);
    std::string program = wayland_desktop_program(peer->desktop, KOVA_HOSTILE_PEER_PATH);
    if (peer->kova.empty() || peer->kova_list.empty() || library.empty() || program.empty()) {
        *why = "no copies of the programs";
        return false;
    }
    peer->library_folder = library.substr(0, library.rfind('/'));
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), words.begin(), words.end());
    if (!wayland_desktop_launch(&peer->desktop, argv, {}, now_ms() + START_MS, why)) {
        *why += "; its log:\n" + wayland_desktop_log(peer->desktop);
        return false;
    }
    use_wayland_session(peer->desktop.runtime_dir, peer->desktop.wayland_display, "");
    if (words[0].rfind("sway-", 0) == 0)
        setenv("SWAYSOCK", (peer->desktop.runtime_dir + "/sway-ipc.sock").c_str(), 1);
    return true;
}

void peer_stop(Peer* peer)
{
    wayland_desktop_stop(&peer->desktop);
    unsetenv("SWAYSOCK");
}

// A session bus of the peer's desktop, and on it kova-bus-peer with the
// words (none: no client on it), made this process's session bus.
struct BusPeer {
    SessionProgram bus;
    SessionProgram client;
};

bool bus_peer_start(BusPeer* bus, const Peer& peer, const std::vector<std::string>& words,
                    std::string* why)
{
    std::string address = "unix:path=" + peer.desktop.runtime_dir + "/bus";
    std::vector<std::string> variables = {"XDG_RUNTIME_DIR=" + peer.desktop.runtime_dir,
                                          "DBUS_SESSION_BUS_ADDRESS=" + address};
    bus->client.pid = 0;
    if (!session_program_start(&bus->bus,
                               {"dbus-daemon", "--session", "--nofork", "--print-pid",
                                "--address=" + address},
                               variables) ||
        !session_program_await(&bus->bus, std::to_string(bus->bus.pid), START_MS)) {
        *why = "no dbus-daemon";
        return false;
    }
    use_wayland_session(peer.desktop.runtime_dir, peer.desktop.wayland_display, address);
    if (words.empty())
        return true;
    std::string program = wayland_desktop_program(peer.desktop, KOVA_BUS_PEER_PATH);
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), words.begin(), words.end());
    if (program.empty() || !session_program_start(&bus->client, argv, variables) ||
        !session_program_await(&bus->client, "ready", START_MS)) {
        *why = "kova-bus-peer did not start";
        return false;
    }
    return true;
}

void bus_peer_stop(BusPeer* bus)
{
    if (bus->client.pid > 0)
        session_program_stop(&bus->client);
    session_program_stop(&bus->bus);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// KOVA2 called once in regina as the session's user, with the words.
ProgramRun kova2_run(const Peer& peer, const std::string& call)
{
    std::string script = peer.desktop.directory + "/kova2-test.rexx";
    std::ofstream(script) << "/* kova2 test */\n"
                          << "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
                          << "say " << call << "\n";
    chmod(script.c_str(), 0644);
    return run_as_session_user(
        {"env", "LD_LIBRARY_PATH=" + peer.library_folder, "regina", script}, RUN_LIMIT_MS);
}

// What a run must show: its exit code and output, within the bounds.
void expect_run(const ProgramRun& run, int exit_code, const std::string& what)
{
    EXPECT_FALSE(run.stopped) << what << ": still running after " << RUN_LIMIT_MS << " ms";
    EXPECT_EQ(run.exit_code, exit_code) << what;
    EXPECT_LT(run.elapsed_ms, BOUND_MS) << what;
    EXPECT_GT(run.max_rss_kib, 0) << what;
    EXPECT_LE(run.max_rss_kib, RSS_BOUND_KB) << what;
}

void expect_silent_error(const ProgramRun& run, const std::string& what)
{
    expect_run(run, 2, what);
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(run.err, "") << what;
}

struct StreamRow {
    const char* what;
    std::vector<std::string> peer;  // kova-hostile-peer's words
};

// A peer that never stops sending ends each run in ERROR at the deadline,
// kova's and kova-list's alike.
TEST(HostilePeer, StreamsEndInErrorWithinTheBound)
{
    const StreamRow rows[] = {
        {"sway streaming empty events", {"sway-events", "0"}},
        {"sway streaming 30-byte events", {"sway-events", "30"}},
        {"a compositor flooding globals", {"wayland-flood"}},
        {"a compositor announcing toplevels without end", {"wayland-toplevels", "0"}},
    };
    for (const StreamRow& row : rows) {
        Peer peer{};
        std::string why;
        ASSERT_TRUE(peer_start(&peer, row.peer, &why)) << row.what << ": " << why;
        for (int i = 0; i < RUNS; i++)
            expect_silent_error(run_as_session_user({peer.kova, "Mail*", "/r"}, RUN_LIMIT_MS),
                                std::string(row.what) + ", kova run " + std::to_string(i + 1));
        ProgramRun listed = run_as_session_user({peer.kova_list, "Mail*"}, RUN_LIMIT_MS);
        expect_run(listed, 2, std::string(row.what) + ", kova-list");
        peer_stop(&peer);
    }
}

// A list longer than a Window List holds gives its first ENTRY_LIST_MAX
// entries, within the memory bound: kova finds the last of them and not
// the one after it, and kova-list lists exactly those.
TEST(HostilePeer, LongListsGiveTheirFirstEntries)
{
    const StreamRow rows[] = {
        {"foreign-toplevel, 70000 toplevels", {"wayland-toplevels", "70000"}},
        {"sway, a tree of 70000 views near the reply cap", {"sway-tree", "70000", "850"}},
    };
    for (const StreamRow& row : rows) {
        Peer peer{};
        std::string why;
        ASSERT_TRUE(peer_start(&peer, row.peer, &why)) << row.what << ": " << why;
        ProgramRun last = run_as_session_user({peer.kova, "Window 65536", "/r"}, RUN_LIMIT_MS);
        expect_run(last, 1, std::string(row.what) + ", the last kept");
        EXPECT_EQ(last.err, "") << row.what;
        ProgramRun past = run_as_session_user({peer.kova, "Window 65537", "/r"}, RUN_LIMIT_MS);
        expect_silent_error(past, std::string(row.what) + ", the first left out");
        ProgramRun titles = run_as_session_user({peer.kova_list, "--titles"}, RUN_LIMIT_MS);
        expect_run(titles, 0, std::string(row.what) + ", kova-list --titles");
        std::istringstream lines(titles.out);
        std::string line, final_line;
        size_t count = 0;
        while (std::getline(lines, line)) {
            count++;
            final_line = line;
        }
        EXPECT_EQ(count, 65536u) << row.what;
        EXPECT_EQ(final_line, "Window 65536") << row.what;
        peer_stop(&peer);
    }
}

// The compositor's error message, escapes and all, reaches no stderr of
// kova or KOVA2; kova-list shows it with its control characters escaped.
TEST(HostilePeer, CompositorErrorIsSilentAndShownEscaped)
{
    Peer peer{};
    std::string why;
    ASSERT_TRUE(peer_start(&peer, {"wayland-error", "\x1b[31mgo away\x1b]0;owned\x07"}, &why))
        << why;
    expect_silent_error(run_as_session_user({peer.kova, "Mail*", "/r"}, RUN_LIMIT_MS), "kova");
    ProgramRun rexx = kova2_run(peer, "KOVA2('Mail*', '/r')");
    EXPECT_EQ(rexx.out, "ERROR:\n");
    EXPECT_EQ(rexx.err, "");
    EXPECT_EQ(rexx.exit_code, 0);
    ProgramRun listed = run_as_session_user({peer.kova_list, "Mail*"}, RUN_LIMIT_MS);
    expect_run(listed, 2, "kova-list");
    EXPECT_NE(listed.err.find("\\x1b[31mgo away\\x1b]0;owned\\x07"), std::string::npos)
        << listed.err;
    EXPECT_EQ(listed.err.find('\x1b'), std::string::npos) << listed.err;
    peer_stop(&peer);
}

// A shell on the session bus whose reply to kova's list, or whose messages
// sent to kova unasked while it waits, are past what a request may hold:
// each run ends in ERROR within the bound, having held none of it.
TEST(HostilePeer, OversizedBusMessagesEndInError)
{
    const std::string size = std::to_string(100 << 20);
    const StreamRow rows[] = {
        {"a shell answering the list with 100 MiB", {"reply", size}},
        {"a shell sending 100 MiB signals to kova", {"signal", size}},
    };
    for (const StreamRow& row : rows) {
        Peer peer{};
        BusPeer bus{};
        std::string why;
        ASSERT_TRUE(peer_start(&peer, {"wayland-bare"}, &why)) << row.what << ": " << why;
        ASSERT_TRUE(bus_peer_start(&bus, peer, row.peer, &why)) << row.what << ": " << why;
        expect_silent_error(run_as_session_user({peer.kova, "Mail*"}, RUN_LIMIT_MS),
                            std::string(row.what) + ", kova");
        ProgramRun listed = run_as_session_user({peer.kova_list}, RUN_LIMIT_MS);
        expect_run(listed, 2, std::string(row.what) + ", kova-list");
        EXPECT_EQ(listed.out, "") << row.what;
        bus_peer_stop(&bus);
        peer_stop(&peer);
    }
}

// Every way these desktops fail kova, in a table: kova and KOVA2 answer
// ERROR and write nothing on stderr.
TEST(HostilePeer, EveryFailureIsSilent)
{
    struct Row {
        const char* what;
        std::vector<std::string> peer;
        const char* wayland_display;  // in place of the peer's; nullptr: the peer's
        const char* swaysock;         // in place of the peer's; nullptr: the peer's
        bool stopped;                 // the peer gets SIGSTOP before the runs
        // A session bus too, with kova-bus-peer's word ("": no client on
        // it); nullptr: none.
        const char* bus;
    };
    const Row rows[] = {
        {"no compositor at WAYLAND_DISPLAY", {"wayland-bare"}, "wayland-9", nullptr, false,
         nullptr},
        {"a compositor without a window list", {"wayland-bare"}, nullptr, nullptr, false,
         nullptr},
        {"a compositor's wl_display.error", {"wayland-error", "\x1b[2Jbye"}, nullptr, nullptr,
         false, nullptr},
        {"a compositor flooding", {"wayland-flood"}, nullptr, nullptr, false, nullptr},
        {"a compositor that stopped answering", {"wayland-toplevels", "3"}, nullptr, nullptr,
         true, nullptr},
        {"SWAYSOCK naming no socket", {"sway-events", "0"}, "wayland-9", "/nonexistent/sock",
         false, nullptr},
        {"sway that stopped answering", {"sway-events", "0"}, nullptr, nullptr, true, nullptr},
        {"sway streaming events", {"sway-events", "30"}, nullptr, nullptr, false, nullptr},
        {"a bus with no org.kde.KWin nor org.gnome.Shell owner", {"wayland-bare"}, nullptr,
         nullptr, false, ""},
        {"org.gnome.Shell owned without kova's extension", {"wayland-bare"}, nullptr, nullptr,
         false, "bare"},
    };
    for (const Row& row : rows) {
        Peer peer{};
        std::string why;
        ASSERT_TRUE(peer_start(&peer, row.peer, &why)) << row.what << ": " << why;
        if (row.wayland_display)
            setenv("WAYLAND_DISPLAY", row.wayland_display, 1);
        if (row.swaysock)
            setenv("SWAYSOCK", row.swaysock, 1);
        BusPeer bus{};
        if (row.bus) {
            std::vector<std::string> words;
            if (*row.bus)
                words.push_back(row.bus);
            ASSERT_TRUE(bus_peer_start(&bus, peer, words, &why)) << row.what << ": " << why;
        }
        if (row.stopped) {
            ASSERT_EQ(kill(peer.desktop.compositor, SIGSTOP), 0) << row.what;
        }
        ProgramRun run = run_as_session_user({peer.kova, "Mail*"}, RUN_LIMIT_MS);
        expect_silent_error(run, std::string(row.what) + ", kova");
        ProgramRun rexx = kova2_run(peer, "KOVA2('Mail*')");
        EXPECT_FALSE(rexx.stopped) << row.what;
        EXPECT_EQ(rexx.out, "ERROR:\n") << row.what;
        EXPECT_EQ(rexx.err, "") << row.what;
        if (row.bus)
            bus_peer_stop(&bus);
        peer_stop(&peer);
    }
}

}  // namespace
