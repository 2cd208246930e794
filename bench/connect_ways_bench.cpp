// kova_connect_bench: what each way of opening the X connection without
// libxcb writing a refusal to standard error costs, beside libxcb's own
// set-up (xcb_connect_to_fd on kova's socket, as kova did before). Each
// way opens the socket, starts the request's watchdog, sets the
// connection up, makes one round trip and closes, on a private Xvfb:
//   plain      xcb_connect_to_fd, which writes a refusal's reason to fd 2
//   (a) dup2   the same with /dev/null over fd 2 around it: unsafe beside
//              other threads, whose own messages would be lost; a reference
//   (b) probe  kova's handshake on a connection of its own first, then
//              xcb_connect_to_fd on a second one
//   (c) own    kova's handshake on the real socket, handed to libxcb over
//              a socket pair (x11_setup.h): what kova does
// The ways take turns, so that the machine's drift falls on all alike; it
// prints each one's median and its ratio to plain.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>

#include "bench/bench_run.h"
#include "platform/backends/x11/x11_connect.h"
#include "platform/backends/x11/x11_setup.h"
#include "platform/backends/x11/x11_watchdog.h"
#include "platform/shared/posix/monotonic_clock.h"
#include "tests/support/x_test_desktop.h"

namespace {

constexpr int ROUNDS = 2000;
constexpr int64_t DEADLINE_MS = 2500;

enum Way { PLAIN, DUP2, PROBE, OWN, WAY_COUNT };
const char* const WAY_NAMES[WAY_COUNT] = {"plain xcb_connect_to_fd", "(a) dup2 /dev/null",
                                          "(b) probe connection", "(c) own handshake"};

xcb_connection_t* xcb_setup(int fd)
{
    return xcb_connect_to_fd(fd, nullptr);
}

xcb_connection_t* quiet_xcb_setup(int fd)
{
    int saved = fcntl(2, F_DUPFD_CLOEXEC, 0);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, 2);
    xcb_connection_t* connection = xcb_connect_to_fd(fd, nullptr);
    dup2(saved, 2);
    close(saved);
    close(null);
    return connection;
}

// One way, whole; false when it did not get its round trip's answer.
bool open_once(Way way)
{
    int64_t deadline = monotonic_ms() + DEADLINE_MS;
    X11Display display;
    int fd = x11_display_parse(&display) ? x11_connect_socket(display, deadline) : -1;
    if (fd < 0)
        return false;
    X11Watchdog watchdog;
    xcb_connection_t* connection = nullptr;
    if (way == OWN) {
        X11SetupReply reply;
        char reason[256];
        int pair[2];
        if (x11_setup_handshake(fd, nullptr, deadline, &reply, reason, sizeof reason) !=
                SETUP_ACCEPTED ||
            !x11_setup_pair(pair)) {
            free(reply.bytes);
            close(fd);
            return false;
        }
        if (!x11_watchdog_start(&watchdog, fd, deadline, pair[0])) {
            free(reply.bytes);
            close(pair[1]);
            close(fd);
            return false;
        }
        connection = x11_setup_hand_over(fd, pair[1], &reply, &watchdog);
        if (!connection)
            x11_watchdog_stop(&watchdog);
        if (!connection)
            return false;
    } else {
        if (way == PROBE) {
            int probe = x11_connect_socket(display, deadline);
            X11SetupReply reply{nullptr, 0};
            char reason[256];
            X11SetupStatus status =
                probe < 0 ? SETUP_BROKEN
                          : x11_setup_handshake(probe, nullptr, deadline, &reply, reason,
                                                sizeof reason);
            free(reply.bytes);
            if (probe >= 0)
                close(probe);
            if (status != SETUP_ACCEPTED) {
                close(fd);
                return false;
            }
        }
        if (!x11_watchdog_start(&watchdog, fd, deadline)) {
            close(fd);
            return false;
        }
        connection = way == DUP2 ? quiet_xcb_setup(fd) : xcb_setup(fd);
    }
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    bool answered = focus != nullptr;
    free(focus);
    xcb_disconnect(connection);
    x11_watchdog_stop(&watchdog);
    return answered;
}

}  // namespace

int main()
{
    catch_stop_signals();
    TestDesktop desktop{};
    const char* const no_window_manager[] = {KOVA_TEST_X_PATH, "ready", nullptr};
    if (!test_desktop_start(&desktop, no_window_manager)) {
        fputs("kova_connect_bench: the private Xvfb did not start\n", stderr);
        return 1;
    }
    std::vector<double> times[WAY_COUNT];
    int failures[WAY_COUNT] = {};
    for (int round = 0; round < ROUNDS && !stop_signal; round++) {
        for (int way = 0; way < WAY_COUNT; way++) {
            double start = bench_now_ms();
            if (!open_once(Way(way)))
                failures[way]++;
            times[way].push_back(bench_now_ms() - start);
        }
    }
    test_desktop_stop(&desktop);
    double plain = percentile(times[PLAIN], 0.5);
    printf("X connection set-up on %s, %d rounds, each: connect, set-up, one round trip, close\n",
           desktop.display.c_str(), ROUNDS);
    printf("                            median       10%%   x plain  failures\n");
    for (int way = 0; way < WAY_COUNT; way++) {
        double median = percentile(times[way], 0.5);
        printf("  %-24s %6.1f us %6.1f us   %6.3f  %8d\n", WAY_NAMES[way], median * 1000,
               percentile(times[way], 0.1) * 1000, plain > 0 ? median / plain : 0,
               failures[way]);
    }
    return 0;
}
