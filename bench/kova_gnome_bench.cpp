// kova_gnome_bench: what one request costs on GNOME Shell. On a private
// headless GNOME Shell with 10 and 100 windows, the time and the round
// trips of a whole kova run (check-only /r, and an activation) through
// kova's extension, beside a floor of the same channel: one D-Bus ping to
// the shell (kova_floor_dbus_ping), which the shell's D-Bus library answers
// on its own thread, and a second floor, a call that the shell's own code
// answers on its main loop, as it answers kova's (the same program asking
// org.gnome.Shell's ShellVersion property). Every program runs as the session's
// user. Round trips are counted through a delaying proxy in front of the
// session bus (kova-delay-proxy, run as that user, whom the bus admits); a
// run of kova crosses it and nothing else, since the shell's Wayland socket
// only tells kova that no Wayland backend of its own serves it.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/session_bench.h"
#include "tests/support/gnome_test_desktop.h"

namespace {

constexpr int RUNS = 20;          // per program and window count, direct
constexpr int DELAYED_RUNS = 12;  // per program and delay, through the proxy
constexpr int DELAY_US = 5000;
constexpr int RUN_TIMEOUT_MS = 10000;
constexpr int MAKE_TIMEOUT_MS = 60000;
constexpr int WINDOW_COUNTS[] = {10, 100};
constexpr int SIZES = sizeof WINDOW_COUNTS / sizeof WINDOW_COUNTS[0];
constexpr double GOAL_OVER_FLOOR = 2.0;

enum Program { FLOOR, CHECK, SWITCH, SECOND_FLOOR, PROGRAM_COUNT };
const char* const PROGRAM_NAMES[PROGRAM_COUNT] = {"floor: D-Bus ping", "kova /r",
                                                  "kova activation", "floor (b): a property"};
const char* const PAIR_TITLES[2] = {"bench a", "bench b"};
const char PROXY_SOCKET[] = "bench-bus";

struct Bench {
    GnomeDesktop desktop;
    std::string kova, floor, test_wl;
    SessionProgram fillers, pair, proxy;
    std::string focused;  // the title the extension said has the focus, last look
    Environment direct, proxied;
};

struct Samples {
    std::vector<double> ms[PROGRAM_COUNT];
    int failures[PROGRAM_COUNT];
};

// The window with the focus and the number of the bench's windows (the
// shell may list one of its own), through the extension's List; false
// when it did not answer.
bool look(Bench* bench, int* count = nullptr)
{
    std::vector<ListedWindow> windows;
    bool answered = gnome_list(&windows);
    bench->focused.clear();
    for (const ListedWindow& window : windows)
        if (window.focused)
            bench->focused = window.title;
    int ours = 0;
    for (const ListedWindow& window : windows)
        ours += window.title.rfind("Window ", 0) == 0 || window.title.rfind("bench ", 0) == 0;
    if (count)
        *count = answered ? ours : -1;
    return answered;
}

// One run; an activation goes to whichever of the pair has no focus, and
// fails unless kova says FOCUS and the shell, asked from outside, agrees.
void run_once(Bench* bench, Program program, bool proxied, Samples* samples)
{
    int target = bench->focused == PAIR_TITLES[0] ? 1 : 0;
    std::vector<const char*> argv = {bench->floor.c_str(), "org.gnome.Shell", nullptr};
    int expected = 0;
    if (program == CHECK) {
        argv = {bench->kova.c_str(), "*never*", "/r", nullptr};
        expected = 2;
    } else if (program == SWITCH) {
        argv = {bench->kova.c_str(), PAIR_TITLES[target], nullptr};
    } else if (program == SECOND_FLOOR) {
        argv = {bench->floor.c_str(), "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                "ShellVersion", nullptr};
    }
    Timed timed = run_timed_as(argv.data(), proxied ? bench->proxied : bench->direct,
                               session_uid(), session_gid(), RUN_TIMEOUT_MS);
    bool good = timed.exit_code == expected;
    if (program == SWITCH)
        good = look(bench) && bench->focused == PAIR_TITLES[target] && good;
    samples->ms[program].push_back(timed.ms);
    samples->failures[program] += !good;
}

// Every program `runs` times, interleaved; the first round warms caches.
void sample(Bench* bench, bool proxied, int runs, Samples* samples)
{
    for (int i = 0; i <= runs && !stop_signal; i++) {
        if (i == 1)
            *samples = {};
        for (int p = 0; p < PROGRAM_COUNT; p++)
            run_once(bench, Program(p), proxied, samples);
    }
}

// The fillers first, the pair made last, each waited for in the List.
bool grow_desktop(Bench* bench, int windows)
{
    session_program_stop(&bench->pair);
    session_program_stop(&bench->fillers);
    std::vector<std::string> variables = gnome_session_variables(bench->desktop);
    int count = 0;
    bool grown =
        windows_made(&bench->fillers, bench->test_wl, variables, filler_titles(windows),
                     MAKE_TIMEOUT_MS,
                     [&] { return look(bench, &count) && count == windows - 2; }) &&
        windows_made(&bench->pair, bench->test_wl, variables, {PAIR_TITLES[0], PAIR_TITLES[1]},
                     MAKE_TIMEOUT_MS, [&] { return look(bench, &count) && count == windows; });
    if (!grown)
        fprintf(stderr, "kova_gnome_bench: the List holds %d windows\n", count);
    return grown && look(bench);
}

bool bench_windows(Bench* bench, int windows, double (*trips)[PROGRAM_COUNT])
{
    if (!grow_desktop(bench, windows)) {
        fprintf(stderr, "kova_gnome_bench: the shell did not list %d windows\n", windows);
        return false;
    }
    Samples samplings[3]{};
    const Samples& direct = samplings[DIRECT];
    const Samples& undelayed = samplings[UNDELAYED];
    const Samples& delayed = samplings[DELAYED];
    if (!sample_three_ways(&bench->proxy, 1, DELAY_US, RUN_TIMEOUT_MS, "kova_gnome_bench",
                           [&](Sampling way) {
                               sample(bench, way != DIRECT, way == DIRECT ? RUNS : DELAYED_RUNS,
                                      &samplings[way]);
                           }))
        return false;

    printf("\n%d windows, %d runs each; round trips through the proxy from %d runs "
           "at 0 and %.1f ms:\n",
           windows, RUNS, DELAYED_RUNS, DELAY_US / 1000.0);
    printf("  %-21s %9s %9s %12s %9s\n", "", "median", "10%", "round trips", "failures");
    double median[PROGRAM_COUNT];
    for (int p = 0; p < PROGRAM_COUNT; p++) {
        median[p] = percentile(direct.ms[p], 0.5);
        (*trips)[p] = (percentile(delayed.ms[p], 0.5) - percentile(undelayed.ms[p], 0.5)) /
            (2 * DELAY_US / 1000.0);
        printf("  %-21s %6.2f ms %6.2f ms %12.1f %9d\n", PROGRAM_NAMES[p], median[p],
               percentile(direct.ms[p], 0.1), (*trips)[p],
               direct.failures[p] + undelayed.failures[p] + delayed.failures[p]);
    }
    double check = median[CHECK] / median[FLOOR], change = median[SWITCH] / median[FLOOR];
    printf("  extension: /r = %.2fx its floor, activation = %.2fx; goal at most %.1fx: %s\n",
           check, change, GOAL_OVER_FLOOR,
           check <= GOAL_OVER_FLOOR && change <= GOAL_OVER_FLOOR ? "met" : "NOT met");
    printf("  extension beside floor (b): /r = %.2fx, activation = %.2fx\n",
           median[CHECK] / median[SECOND_FLOOR], median[SWITCH] / median[SECOND_FLOOR]);
    return true;
}

bool bench_desktop(Bench* bench)
{
    const GnomeDesktop& desktop = bench->desktop;
    bench->kova = gnome_desktop_file(desktop, KOVA_PATH);
    bench->floor = gnome_desktop_file(desktop, KOVA_FLOOR_DBUS_PING_PATH);
    bench->test_wl = gnome_desktop_file(desktop, KOVA_TEST_WL_PATH);
    std::string proxy = gnome_desktop_file(desktop, KOVA_DELAY_PROXY_PATH);
    if (bench->kova.empty() || bench->floor.empty() || bench->test_wl.empty() ||
        proxy.empty())
        return false;
    std::string bus = desktop.bus_address.substr(sizeof "unix:path=" - 1);
    std::string proxy_path = desktop.runtime_dir + "/" + PROXY_SOCKET;
    if (!session_program_start(&bench->proxy, {proxy, bus, proxy_path},
                               gnome_session_variables(desktop)) ||
        !session_program_await(&bench->proxy, "ready", RUN_TIMEOUT_MS)) {
        fputs("kova_gnome_bench: no delaying proxy\n", stderr);
        return false;
    }
    const std::vector<std::string> drop = {"DISPLAY", "XAUTHORITY", "WINDOWID", "SWAYSOCK",
                                           "I3SOCK", "WAYLAND_SOCKET"};
    // kova runs as a GNOME session runs it: its Xwayland's DISPLAY is set
    // too, which a request must not pay for when the shell serves it, and
    // XDG_CURRENT_DESKTOP names GNOME.
    std::vector<std::string> variables = gnome_session_variables(desktop);
    if (!desktop.x_display.empty())
        variables.push_back("DISPLAY=" + desktop.x_display);
    variables.push_back("XDG_CURRENT_DESKTOP=GNOME");
    environment_with(&bench->direct, variables, drop);
    for (std::string& variable : variables)
        if (variable.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0)
            variable = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + proxy_path;
    environment_with(&bench->proxied, variables, drop);
    // gdbus, which reads the List, runs with this process's environment.
    for (const std::string& name : drop)
        unsetenv(name.c_str());
    setenv("XDG_RUNTIME_DIR", desktop.runtime_dir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", desktop.wayland_display.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", desktop.bus_address.c_str(), 1);
    setenv("HOME", desktop.directory.c_str(), 1);

    printf("headless GNOME Shell, WAYLAND_DISPLAY=%s, every program run as uid %d\n",
           desktop.wayland_display.c_str(), int(session_uid()));
    double trips[SIZES][PROGRAM_COUNT];
    for (int size = 0; size < SIZES; size++)
        if (!bench_windows(bench, WINDOW_COUNTS[size], &trips[size]))
            return false;
    printf("\nround trips by windows:  ");
    for (int windows : WINDOW_COUNTS)
        printf(" %6d", windows);
    printf("\n");
    for (int p = 0; p < PROGRAM_COUNT; p++) {
        printf("  %-21s", PROGRAM_NAMES[p]);
        for (int size = 0; size < SIZES; size++)
            printf(" %6.1f", trips[size][p]);
        printf("\n");
    }
    return true;
}

}  // namespace

int main()
{
    catch_stop_signals();
    setvbuf(stdout, nullptr, _IOLBF, 0);
    Bench* bench = new Bench{};
    bench->fillers = bench->pair = bench->proxy = {0, -1, -1, ""};
    bool done = false;
    if (!stop_signal && gnome_desktop_start(&bench->desktop)) {
        done = bench->desktop.kova_state == GNOME_EXTENSION_ENABLED && bench_desktop(bench);
        session_program_stop(&bench->proxy);
        session_program_stop(&bench->pair);
        session_program_stop(&bench->fillers);
        gnome_desktop_stop(&bench->desktop);
    } else if (!stop_signal) {
        fputs("kova_gnome_bench: could not start a headless GNOME Shell\n", stderr);
    }
    delete bench;
    if (stop_signal)
        fprintf(stderr, "kova_gnome_bench: stopped by signal %d\n", int(stop_signal));
    else if (!done)
        fputs("kova_gnome_bench: the desktop failed during the run\n", stderr);
    return done ? 0 : 1;
}
