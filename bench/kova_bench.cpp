// kova_bench: what one request costs. Prints the matcher's time per title,
// then, on a private Xvfb desktop with openbox and 10, 100 and 1000 windows,
// the time and the round trips of a whole kova run (check-only /r, and a
// switch) beside two floors of the same kind of process: a client that only
// connects (kova_floor_connect) and one that reads what kova reads of every
// window, pipelined (kova_floor_list). Round trips are counted through a
// proxy that holds every chunk a fixed time in each direction, which
// pipelining cannot hide. The goals are printed beside the results.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/delay_proxy.h"
#include "match/wildcard_match.h"
#include "tests/support/x_test_desktop.h"

extern char** environ;

namespace {

constexpr int RUNS = 30;             // per program and window count, direct
constexpr int DELAYED_RUNS = 15;     // per program and delay, through the proxy
constexpr int DELAY_US = 4000;
constexpr int RUN_TIMEOUT_MS = 10000;
constexpr int PROXY_FIRST = 40;      // the proxy's display: 127.0.0.1:40 on up
constexpr int PROXY_LAST = 199;

// Goals, printed beside the results.
constexpr double GOAL_CHECK_TRIPS = 5;
constexpr double GOAL_SWITCH_TRIPS = 8;
constexpr double GOAL_CHECK_OVER_LIST_1000 = 1.1;
constexpr double GOAL_CHECK_OVER_CONNECT_10 = 1.3;

volatile sig_atomic_t stop_signal = 0;

void note_stop(int signal_number)
{
    stop_signal = signal_number;
}

// SIGINT, SIGTERM, SIGHUP and SIGPIPE (a reader of the output that went
// away) end the run at the next step, through the same clean-up as every
// other path; no SA_RESTART, so that waits return early. Programs started
// get the default actions back.
void catch_stop_signals()
{
    struct sigaction action{};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal_number, &action, nullptr);
}

double now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void bench_matcher()
{
    const char* const titles[] = {"MAIL - INBOX (3 UNREAD) - THUNDERBIRD",
                                  "EDITOR - NOTES.TXT", "   TERMINAL   ",
                                  "MUSIC PLAYER - PAUSED"};
    const char* const patterns[] = {"MAIL*", "*NOTES*", "TERM?NAL", "*A*B*C*D"};
    constexpr int repeats = 1000000;
    for (const char* pattern : patterns) {
        int matches = 0;
        double start = now_ms();
        for (int i = 0; i < repeats; i++) {
            const char* title = titles[i % 4];
            matches += wildcard_match(pattern, uint32_t(strlen(pattern)), title,
                                      uint32_t(strlen(title)), "?", "*") == 0;
        }
        printf("wildcard_match %-10s %8.1f ns per title (%d matches)\n", pattern,
               (now_ms() - start) * 1e6 / repeats, matches);
    }
}

// This process's environment with DISPLAY replaced.
struct Environment {
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

void environment_with_display(Environment* env, const std::string& display)
{
    for (char** entry = environ; *entry; entry++)
        if (strncmp(*entry, "DISPLAY=", 8) != 0)
            env->strings.push_back(*entry);
    env->strings.push_back("DISPLAY=" + display);
    for (std::string& entry : env->strings)
        env->pointers.push_back(entry.data());
    env->pointers.push_back(nullptr);
}

struct Timed {
    int exit_code;  // -1: not started, killed, or timed out
    double ms;      // from posix_spawn to its reaping
};

// Runs argv with env and every stream on /dev/null, as a shell would run kova,
// and waits at most RUN_TIMEOUT_MS for it.
Timed run_timed(const char* const* argv, const Environment& env)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Timed timed{-1, 0};
    double start = now_ms();
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr,
                              const_cast<char* const*>(argv), env.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return timed;

    // The child stays a zombie until reaped, so its pidfd cannot be another's.
    int exited = int(syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    double deadline = start + RUN_TIMEOUT_MS;
    while (exited >= 0 && !ended && !stop_signal && now_ms() < deadline) {
        pollfd readable{exited, POLLIN, 0};
        ended = poll(&readable, 1, int(deadline - now_ms()) + 1) > 0;
    }
    if (exited >= 0)
        close(exited);
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    bool reaped = waitpid(pid, &status, 0) == pid;
    timed.ms = now_ms() - start;
    if (ended && reaped && WIFEXITED(status))
        timed.exit_code = WEXITSTATUS(status);
    return timed;
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    double at = fraction * double(values.size() - 1);
    size_t below = size_t(at);
    if (below + 1 >= values.size())
        return values.back();
    return values[below] + (at - double(below)) * (values[below + 1] - values[below]);
}

enum Program { CONNECT, LIST, CHECK, SWITCH, PROGRAM_COUNT };
const char* const PROGRAM_NAMES[PROGRAM_COUNT] = {
    "floor (a) connect", "floor (b) listing", "kova /r", "kova activation"};

const char* const CONNECT_ARGV[] = {KOVA_FLOOR_CONNECT_PATH, nullptr};
const char* const LIST_ARGV[] = {KOVA_FLOOR_LIST_PATH, nullptr};
const char* const CHECK_ARGV[] = {KOVA_PATH, "*never*", "/r", nullptr};
const char* const SWITCH_ARGV[2][3] = {{KOVA_PATH, "bench a", nullptr},
                                       {KOVA_PATH, "bench b", nullptr}};

struct Bench {
    XClient x;
    xcb_window_t pair[2];       // "bench a" and "bench b", last in the list
    int fillers;                // the other windows, "Window 0" on
    Environment direct;         // DISPLAY of the desktop itself
    Environment proxied;        // DISPLAY of the delaying proxy
    DelayProxy proxy;
};

struct Samples {
    std::vector<double> ms[PROGRAM_COUNT];
    int failures[PROGRAM_COUNT];
};

// One run of the program; a switch goes to whichever of the pair is not
// active, and counts as failed unless kova says FOCUS and the window manager,
// asked from outside once it has settled, agrees.
void run_once(Bench* bench, Program program, const Environment& env,
              Samples* samples)
{
    int expected = program == CHECK ? 2 : 0;
    const char* const* argv = program == CONNECT ? CONNECT_ARGV
        : program == LIST                        ? LIST_ARGV
                                                 : CHECK_ARGV;
    int target = 0;
    if (program == SWITCH) {
        target = x_active_window(&bench->x) == bench->pair[0] ? 1 : 0;
        argv = SWITCH_ARGV[target];
    }
    Timed timed = run_timed(argv, env);
    bool good = timed.exit_code == expected;
    if (program == SWITCH)
        good = x_settled_active_window(&bench->x) == bench->pair[target] && good;
    samples->ms[program].push_back(timed.ms);
    samples->failures[program] += !good;
}

// Runs every program `runs` times, interleaved, so that a drift of the
// machine's speed touches all alike.
void sample(Bench* bench, const Environment& env, int runs, Samples* samples)
{
    *samples = {};
    for (int program = 0; program < PROGRAM_COUNT; program++)
        run_once(bench, Program(program), env, samples);  // warm the caches
    *samples = {};
    for (int i = 0; i < runs && !stop_signal; i++)
        for (int program = 0; program < PROGRAM_COUNT; program++)
            run_once(bench, Program(program), env, samples);
}

// Grows the desktop to window_count windows, the pair made again last.
bool grow_desktop(Bench* bench, int window_count)
{
    for (xcb_window_t& window : bench->pair)
        if (window != XCB_WINDOW_NONE) {
            x_window_destroy(&bench->x, window);
            window = XCB_WINDOW_NONE;
        }
    while (bench->fillers < window_count - 2 && !stop_signal)
        if (x_window_create(&bench->x, "Window " + std::to_string(bench->fillers++)) ==
            XCB_WINDOW_NONE)
            return false;
    bench->pair[0] = x_window_create(&bench->x, "bench a");
    bench->pair[1] = x_window_create(&bench->x, "bench b");
    return !stop_signal && bench->pair[0] != XCB_WINDOW_NONE &&
        bench->pair[1] != XCB_WINDOW_NONE;
}

uint32_t listed_windows(XClient* x)
{
    xcb_ewmh_get_windows_reply_t list;
    if (!xcb_ewmh_get_client_list_reply(
            &x->ewmh, xcb_ewmh_get_client_list(&x->ewmh, x->screen), &list, nullptr))
        return 0;
    uint32_t count = list.windows_len;
    xcb_ewmh_get_windows_reply_wipe(&list);
    return count;
}

const char* verdict(double value, double goal)
{
    return value <= goal ? "met" : "NOT met";
}

struct Result {
    double median[PROGRAM_COUNT];
    double low[PROGRAM_COUNT];
    double trips[PROGRAM_COUNT];
    int failures;
};

bool bench_windows(Bench* bench, int window_count, Result* result)
{
    if (!grow_desktop(bench, window_count))
        return false;
    Samples direct, undelayed, delayed;
    sample(bench, bench->direct, RUNS, &direct);
    delay_proxy_set_delay(&bench->proxy, 0);
    sample(bench, bench->proxied, DELAYED_RUNS, &undelayed);
    delay_proxy_set_delay(&bench->proxy, DELAY_US);
    sample(bench, bench->proxied, DELAYED_RUNS, &delayed);
    delay_proxy_set_delay(&bench->proxy, 0);
    if (stop_signal)
        return false;

    printf("\n%d windows (%u listed), %d runs each, round trips through the proxy "
           "from %d runs at 0 and %.1f ms:\n",
           window_count, listed_windows(&bench->x), RUNS, DELAYED_RUNS,
           DELAY_US / 1000.0);
    printf("  %-18s %9s %9s %12s %9s\n", "", "median", "10%", "round trips",
           "failures");
    result->failures = 0;
    for (int p = 0; p < PROGRAM_COUNT; p++) {
        result->median[p] = percentile(direct.ms[p], 0.5);
        result->low[p] = percentile(direct.ms[p], 0.1);
        result->trips[p] = (percentile(delayed.ms[p], 0.5) -
                            percentile(undelayed.ms[p], 0.5)) /
            (2 * DELAY_US / 1000.0);
        int failures = direct.failures[p] + undelayed.failures[p] +
            delayed.failures[p];
        result->failures += failures;
        printf("  %-18s %6.2f ms %6.2f ms %12.1f %9d\n", PROGRAM_NAMES[p],
               result->median[p], result->low[p], result->trips[p], failures);
    }
    printf("  kova /r = %.2fx floor (b), %.2fx floor (a); activation = %.2fx "
           "floor (a)\n",
           result->median[CHECK] / result->median[LIST],
           result->median[CHECK] / result->median[CONNECT],
           result->median[SWITCH] / result->median[CONNECT]);
    if (window_count == 10 || window_count == 1000) {
        printf("  goal: /r at most %.0f round trips: %s; activation at most %.0f: %s\n",
               GOAL_CHECK_TRIPS, verdict(result->trips[CHECK], GOAL_CHECK_TRIPS),
               GOAL_SWITCH_TRIPS, verdict(result->trips[SWITCH], GOAL_SWITCH_TRIPS));
    }
    if (window_count == 10)
        printf("  goal: /r at most %.1fx floor (a): %s\n", GOAL_CHECK_OVER_CONNECT_10,
               verdict(result->median[CHECK] / result->median[CONNECT],
                       GOAL_CHECK_OVER_CONNECT_10));
    if (window_count == 1000)
        printf("  goal: /r at most %.1fx floor (b): %s\n", GOAL_CHECK_OVER_LIST_1000,
               verdict(result->median[CHECK] / result->median[LIST],
                       GOAL_CHECK_OVER_LIST_1000));
    fflush(stdout);
    return true;
}

// Everything on the desktop, between its start and its stop.
bool bench_desktop(Bench* bench, const TestDesktop& desktop)
{
    std::string socket_path = "/tmp/.X11-unix/X" + desktop.display.substr(1);
    if (!delay_proxy_start(&bench->proxy, socket_path.c_str(), PROXY_FIRST,
                           PROXY_LAST)) {
        fputs("kova_bench: no free port for the delaying proxy\n", stderr);
        return false;
    }
    std::string proxied = "127.0.0.1:" + std::to_string(bench->proxy.display);
    environment_with_display(&bench->direct, desktop.display);
    environment_with_display(&bench->proxied, proxied);
    printf("\ndesktop %s with openbox; proxy at %s\n", desktop.display.c_str(),
           proxied.c_str());
    bool done = true;
    Result result;
    for (int window_count : {10, 100, 1000})
        if (done && !bench_windows(bench, window_count, &result))
            done = false;
    delay_proxy_stop(&bench->proxy);
    return done;
}

}  // namespace

int main()
{
    catch_stop_signals();
    setvbuf(stdout, nullptr, _IOLBF, 0);
    bench_matcher();

    TestDesktop desktop;
    if (stop_signal || !test_desktop_start(&desktop, OPENBOX)) {
        fputs("kova_bench: could not start Xvfb with openbox\n", stderr);
        return 1;
    }
    Bench* bench = new Bench{};
    bool done = false;
    if (!stop_signal && x_client_open(&bench->x)) {
        done = bench_desktop(bench, desktop);
        x_client_close(&bench->x);
    }
    delete bench;
    test_desktop_stop(&desktop);
    if (stop_signal)
        fprintf(stderr, "kova_bench: stopped by signal %d\n", int(stop_signal));
    else if (!done)
        fputs("kova_bench: the desktop failed during the run\n", stderr);
    return done ? 0 : 1;
}
