// kova_bench: what one request costs. Prints the matcher's time per title,
// then, on a private Xvfb desktop with openbox and 10, 100 and 1000 windows,
// the time and the round trips of a whole kova run (check-only /r, and a
// switch) beside two floors of the same kind of process: a client that only
// connects (kova_floor_connect) and one that reads what kova reads of every
// window, pipelined (kova_floor_list); kova-list with the same words as
// kova /r, which should cost what kova /r does; the kova of the Debian
// package that scripts/package built (build/package/), which should cost
// what the tree's does; and bash completing `kova Window 1` through the
// completion of completion/kova.bash. Round trips are counted through a
// proxy that holds every chunk a fixed time in each direction, which
// pipelining cannot hide. The goals are printed beside the results.
#include <glob.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/delay_proxy.h"
#include "match/wildcard_match.h"
#include "tests/support/x_test_desktop.h"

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
constexpr double GOAL_SWITCH_FIRST_TRIPS_10 = 8;
constexpr double GOAL_SWITCH_FIRST_TRIPS_1000 = 14;
constexpr double GOAL_CHECK_OVER_LIST_1000 = 1.1;
constexpr double GOAL_CHECK_OVER_CONNECT_10 = 1.3;
constexpr double GOAL_LISTER_OVER_CHECK = 1.1;
constexpr double GOAL_PACKAGED_OVER_CHECK = 1.1;
constexpr double GOAL_COMPLETION_MS_100 = 50;

void bench_matcher()
{
    const char* const titles[] = {"MAIL - INBOX (3 UNREAD) - THUNDERBIRD",
                                  "EDITOR - NOTES.TXT", "   TERMINAL   ",
                                  "MUSIC PLAYER - PAUSED"};
    const char* const patterns[] = {"MAIL*", "*NOTES*", "TERM?NAL", "*A*B*C*D"};
    constexpr int repeats = 1000000;
    for (const char* pattern : patterns) {
        int matches = 0;
        double start = bench_now_ms();
        for (int i = 0; i < repeats; i++) {
            const char* title = titles[i % 4];
            matches += wildcard_match(pattern, uint32_t(strlen(pattern)), title,
                                      uint32_t(strlen(title)), "?", "*") == 0;
        }
        printf("wildcard_match %-10s %8.1f ns per title (%d matches)\n", pattern,
               (bench_now_ms() - start) * 1e6 / repeats, matches);
    }
}

// In the order of each round: the switch last, so that what the window
// manager does after it (restacking, drawing) falls on the next round's
// first floor, as before, and on no program compared with kova /r.
enum Program {
    CONNECT, LIST, CHECK, PACKAGED, LISTER, COMPLETION, SWITCH, SWITCH_FIRST, PROGRAM_COUNT
};
const char* const PROGRAM_NAMES[PROGRAM_COUNT] = {
    "floor (a) connect", "floor (b) listing", "kova /r", "packaged kova /r", "kova-list",
    "completion", "kova activation", "activation, first"};

const char* const CONNECT_ARGV[] = {KOVA_FLOOR_CONNECT_PATH, nullptr};
const char* const LIST_ARGV[] = {KOVA_FLOOR_LIST_PATH, nullptr};
const char* const CHECK_ARGV[] = {KOVA_PATH, "*never*", "/r", nullptr};
const char* const LISTER_ARGV[] = {KOVA_LIST_PATH, "*never*", "/r", nullptr};
const char* const SWITCH_ARGV[2][3] = {{KOVA_PATH, "bench a", nullptr},
                                       {KOVA_PATH, "bench b", nullptr}};
// A pair made before every other window: kova reads the titles only as far
// as its match.
const char* const SWITCH_FIRST_ARGV[2][3] = {{KOVA_PATH, "bench first a", nullptr},
                                             {KOVA_PATH, "bench first b", nullptr}};
// What bash runs for a <TAB> after `kova Window 1`: the completion over
// the kova-list beside the tree's kova.
const char COMPLETION_DRIVER[] =
    "source \"$1\" && COMP_LINE=$2 && COMP_POINT=${#2} && _kova \"${2%% *}\" 1 '' && "
    "((${#COMPREPLY[@]} > 0))";
const char* const COMPLETION_ARGV[] = {"/bin/bash", "--norc", "--noprofile", "-c",
                                       COMPLETION_DRIVER, "bash", KOVA_COMPLETION_SCRIPT,
                                       KOVA_PATH " Window 1", nullptr};

// The packaged kova, unpacked where its RUNPATH finds its libraries:
// FOLDER/usr/bin/kova. Empty argv[0] when no package was built.
std::string packaged_kova;
const char* packaged_argv[] = {"", "*never*", "/r", nullptr};

struct Bench {
    XClient x;
    xcb_window_t pair[2];       // "bench a" and "bench b", last in the list
    xcb_window_t first_pair[2];  // "bench first a" and "bench first b", first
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
    int expected = program == CHECK || program == PACKAGED ? 2 : 0;
    const char* const* argv = program == CONNECT ? CONNECT_ARGV
        : program == LIST                        ? LIST_ARGV
        : program == LISTER                      ? LISTER_ARGV
        : program == PACKAGED                    ? packaged_argv
        : program == COMPLETION                  ? COMPLETION_ARGV
                                                 : CHECK_ARGV;
    if (program == PACKAGED && packaged_kova.empty())
        return;
    int target = 0;
    const xcb_window_t* pair = program == SWITCH_FIRST ? bench->first_pair : bench->pair;
    if (program == SWITCH || program == SWITCH_FIRST) {
        target = x_active_window(&bench->x) == pair[0] ? 1 : 0;
        argv = program == SWITCH ? SWITCH_ARGV[target] : SWITCH_FIRST_ARGV[target];
    }
    Timed timed = run_timed(argv, env, RUN_TIMEOUT_MS);
    bool good = timed.exit_code == expected;
    if (program == SWITCH || program == SWITCH_FIRST)
        good = x_settled_active_window(&bench->x) == pair[target] && good;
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

// Grows the desktop to window_count windows, the first pair made once
// before any other, the pair made again last.
bool grow_desktop(Bench* bench, int window_count)
{
    if (bench->first_pair[0] == XCB_WINDOW_NONE) {
        bench->first_pair[0] = x_window_create(&bench->x, "bench first a");
        bench->first_pair[1] = x_window_create(&bench->x, "bench first b");
    }
    if (bench->first_pair[0] == XCB_WINDOW_NONE || bench->first_pair[1] == XCB_WINDOW_NONE)
        return false;
    for (xcb_window_t& window : bench->pair)
        if (window != XCB_WINDOW_NONE) {
            x_window_destroy(&bench->x, window);
            window = XCB_WINDOW_NONE;
        }
    while (bench->fillers < window_count - 4 && !stop_signal)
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
    double lister = result->median[LISTER] / result->median[CHECK];
    printf("  kova-list = %.2fx kova /r; goal: at most %.1fx: %s\n", lister,
           GOAL_LISTER_OVER_CHECK, verdict(lister, GOAL_LISTER_OVER_CHECK));
    if (packaged_kova.empty()) {
        printf("  packaged kova: no package in %s (scripts/package builds it)\n",
               KOVA_PACKAGE_TREE);
    } else {
        double packaged = result->median[PACKAGED] / result->median[CHECK];
        printf("  packaged kova /r = %.2fx kova /r; goal: at most %.1fx: %s\n", packaged,
               GOAL_PACKAGED_OVER_CHECK, verdict(packaged, GOAL_PACKAGED_OVER_CHECK));
    }
    if (window_count == 100)
        printf("  goal: completion within %.0f ms: %s\n", GOAL_COMPLETION_MS_100,
               verdict(result->median[COMPLETION], GOAL_COMPLETION_MS_100));
    if (window_count == 10 || window_count == 1000) {
        double first_goal = window_count == 10 ? GOAL_SWITCH_FIRST_TRIPS_10
                                               : GOAL_SWITCH_FIRST_TRIPS_1000;
        printf("  goal: /r at most %.0f round trips: %s; activation at most %.0f: %s; "
               "activation, first, at most %.0f: %s\n",
               GOAL_CHECK_TRIPS, verdict(result->trips[CHECK], GOAL_CHECK_TRIPS),
               GOAL_SWITCH_TRIPS, verdict(result->trips[SWITCH], GOAL_SWITCH_TRIPS),
               first_goal, verdict(result->trips[SWITCH_FIRST], first_goal));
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
    // A Wayland session's variables would send kova to that desktop.
    const std::vector<std::string> wayland = {"WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK"};
    environment_with(&bench->direct, {"DISPLAY=" + desktop.display}, wayland);
    environment_with(&bench->proxied, {"DISPLAY=" + proxied}, wayland);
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

// Unpacks the kova package of KOVA_PACKAGE_TREE into a folder of its own,
// where its kova finds its libraries as it would under /usr.
void packaged_kova_unpack(std::string* folder)
{
    glob_t found{};
    if (glob(KOVA_PACKAGE_TREE "/kova_*.deb", 0, nullptr, &found) == 0 && found.gl_pathc == 1) {
        char pattern[] = "/tmp/kova-bench-package-XXXXXX";
        if (mkdtemp(pattern)) {
            *folder = pattern;
            const char* const argv[] = {"/usr/bin/dpkg-deb", "-x", found.gl_pathv[0], pattern,
                                        nullptr};
            Environment env;
            environment_with(&env, {}, {});
            if (run_timed(argv, env, RUN_TIMEOUT_MS).exit_code == 0) {
                packaged_kova = *folder + "/usr/bin/kova";
                packaged_argv[0] = packaged_kova.c_str();
            }
        }
    }
    globfree(&found);
}

void packaged_kova_remove(const std::string& folder)
{
    if (folder.empty())
        return;
    const char* const argv[] = {"/bin/rm", "-rf", folder.c_str(), nullptr};
    Environment env;
    environment_with(&env, {}, {});
    run_timed(argv, env, RUN_TIMEOUT_MS);
}

int main()
{
    catch_stop_signals();
    setvbuf(stdout, nullptr, _IOLBF, 0);
    bench_matcher();
    std::string unpacked;
    packaged_kova_unpack(&unpacked);

    TestDesktop desktop;
    if (stop_signal || !test_desktop_start(&desktop, OPENBOX)) {
        fputs("kova_bench: could not start Xvfb with openbox\n", stderr);
        packaged_kova_remove(unpacked);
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
    packaged_kova_remove(unpacked);
    if (stop_signal)
        fprintf(stderr, "kova_bench: stopped by signal %d\n", int(stop_signal));
    else if (!done)
        fputs("kova_bench: the desktop failed during the run\n", stderr);
    return done ? 0 : 1;
}
