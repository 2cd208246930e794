// kova_kde_bench: what one request costs on KDE Plasma. On a private
// headless KWin with 10 and 100 windows, the time and the round trips of a
// whole kova run (check-only /r, and an activation) through each of kova's
// KDE routes, beside a floor of the same channel: one Wayland registry
// round trip (kova_floor_wayland_registry) for the native window management
// route, and one D-Bus ping to KWin (kova_floor_dbus_ping) for the script
// route; and for the script route a second floor, the least client that has
// KWin run a script (kova_floor_kwin_script: a one-line script that calls
// it back), which a ping leaves out. Every program runs as the session's user, as a user's would, and
// kova from a stripped copy, as a package installs it.
// Round trips are counted through delaying proxies (kova-delay-proxy, run
// as that user too, one granted KWin's window management and one not); a
// run through the script route crosses the Wayland proxy (its backend
// choice) and the bus proxy both.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/session_bench.h"
#include "tests/support/kwin_test_desktop.h"

namespace {

constexpr int RUNS = 20;          // per program and window count, direct
constexpr int DELAYED_RUNS = 12;  // per program and delay, through the proxies
constexpr int DELAY_US = 5000;
constexpr int RUN_TIMEOUT_MS = 10000;
constexpr int MAKE_TIMEOUT_MS = 60000;
constexpr int WINDOW_COUNTS[] = {10, 100};
constexpr int SIZES = sizeof WINDOW_COUNTS / sizeof WINDOW_COUNTS[0];
constexpr double GOAL_OVER_FLOOR = 2.0;

enum Route { NATIVE, SCRIPT, ROUTE_COUNT };
const char* const ROUTE_NAMES[ROUTE_COUNT] = {"window management", "KWin script"};
enum Program { FLOOR, CHECK, SWITCH, SECOND_FLOOR, PROGRAM_COUNT };
// A route's programs; null for one it has not.
const char* const PROGRAM_NAMES[ROUTE_COUNT][PROGRAM_COUNT] = {
    {"floor: registry trip", "kova /r", "kova activation", nullptr},
    {"floor: D-Bus ping", "kova /r", "kova activation", "floor (b): a script"}};
const char* const PAIR_TITLES[2] = {"bench a", "bench b"};

// The proxies: the Wayland socket for granted programs, the same for
// others, and the session bus.
enum Proxy { WAYLAND_GRANTED, WAYLAND_PLAIN, BUS, PROXY_COUNT };
const char* const PROXY_SOCKETS[PROXY_COUNT] = {"bench-wl-granted", "bench-wl-plain",
                                                "bench-bus"};

struct Bench {
    KwinDesktop desktop;
    std::string kova[ROUTE_COUNT];   // granted copy; plain copy
    std::string floors[ROUTE_COUNT];
    std::string script_floor;        // the script route's second floor
    std::string plasma;              // kova-test-plasma, the outside view
    std::string test_wl;
    SessionProgram fillers;
    SessionProgram pair;
    std::string active;              // the title KWin said is active, last look
    SessionProgram proxies[PROXY_COUNT];
    Environment direct, proxied[ROUTE_COUNT];
};

struct Samples {
    std::vector<double> ms[ROUTE_COUNT][PROGRAM_COUNT];
    int failures[ROUTE_COUNT][PROGRAM_COUNT];
};

// kova-test-plasma's active window, as the desktop reports it.
bool look(Bench* bench)
{
    ProgramRun run = run_as_session_user({bench->plasma}, RUN_TIMEOUT_MS);
    bench->active.clear();
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.size() > 3 && line[0] == 'A')
            bench->active = line.substr(3);
    return run.exit_code == 0;
}

int window_count(Bench* bench)
{
    ProgramRun run = run_as_session_user({bench->plasma}, RUN_TIMEOUT_MS);
    int count = 0;
    for (char c : run.out)
        count += c == '\n';
    return run.exit_code == 0 ? count : -1;
}

// One run; an activation goes to whichever of the pair is not active, and
// fails unless kova says FOCUS and KWin, asked from outside, agrees.
void run_once(Bench* bench, Route route, Program program, bool proxied, Samples* samples)
{
    std::vector<const char*> argv;
    int expected = 0;
    int target = bench->active == PAIR_TITLES[0] ? 1 : 0;
    if (!PROGRAM_NAMES[route][program])
        return;
    if (program == FLOOR) {
        argv = {bench->floors[route].c_str()};
        if (route == SCRIPT)
            argv.push_back("org.kde.KWin");
    } else if (program == SECOND_FLOOR) {
        argv = {bench->script_floor.c_str()};
    } else if (program == CHECK) {
        argv = {bench->kova[route].c_str(), "*never*", "/r"};
        expected = 2;
    } else {
        argv = {bench->kova[route].c_str(), PAIR_TITLES[target]};
    }
    argv.push_back(nullptr);
    const Environment& env = proxied ? bench->proxied[route] : bench->direct;
    Timed timed = run_timed_as(argv.data(), env, session_uid(), session_gid(), RUN_TIMEOUT_MS);
    bool good = timed.exit_code == expected;
    if (program == SWITCH)
        good = look(bench) && bench->active == PAIR_TITLES[target] && good;
    samples->ms[route][program].push_back(timed.ms);
    samples->failures[route][program] += !good;
}

// Every program of both routes `runs` times, interleaved, so that a drift
// of the machine's speed touches all alike; the first round warms caches.
void sample(Bench* bench, bool proxied, int runs, Samples* samples)
{
    for (int i = 0; i <= runs && !stop_signal; i++) {
        if (i == 1)
            *samples = {};
        for (int r = 0; r < ROUTE_COUNT; r++)
            for (int p = 0; p < PROGRAM_COUNT; p++)
                run_once(bench, Route(r), Program(p), proxied, samples);
    }
}

// window_count windows: the fillers first, the pair made last.
bool grow_desktop(Bench* bench, int windows)
{
    session_program_stop(&bench->pair);
    session_program_stop(&bench->fillers);
    std::vector<std::string> variables = kwin_session_variables(bench->desktop);
    return windows_made(&bench->fillers, bench->test_wl, variables, filler_titles(windows),
                        MAKE_TIMEOUT_MS,
                        [&] { return window_count(bench) == windows - 2; }) &&
        windows_made(&bench->pair, bench->test_wl, variables, {PAIR_TITLES[0], PAIR_TITLES[1]},
                     MAKE_TIMEOUT_MS, [&] { return window_count(bench) == windows; }) &&
        look(bench);
}

struct Result {
    double median[ROUTE_COUNT][PROGRAM_COUNT];
    double trips[ROUTE_COUNT][PROGRAM_COUNT];
};

bool bench_windows(Bench* bench, int windows, Result* result)
{
    if (!grow_desktop(bench, windows)) {
        fprintf(stderr, "kova_kde_bench: KWin did not list %d windows\n", windows);
        return false;
    }
    Samples samplings[3]{};
    const Samples& direct = samplings[DIRECT];
    const Samples& undelayed = samplings[UNDELAYED];
    const Samples& delayed = samplings[DELAYED];
    if (!sample_three_ways(bench->proxies, PROXY_COUNT, DELAY_US, RUN_TIMEOUT_MS,
                           "kova_kde_bench", [&](Sampling way) {
                               sample(bench, way != DIRECT, way == DIRECT ? RUNS : DELAYED_RUNS,
                                      &samplings[way]);
                           }))
        return false;

    printf("\n%d windows, %d runs each; round trips through the proxies from %d runs "
           "at 0 and %.1f ms:\n",
           windows, RUNS, DELAYED_RUNS, DELAY_US / 1000.0);
    printf("  %-18s %-21s %9s %9s %12s %9s\n", "", "", "median", "10%", "round trips",
           "failures");
    for (int r = 0; r < ROUTE_COUNT; r++)
        for (int p = 0; p < PROGRAM_COUNT; p++) {
            if (!PROGRAM_NAMES[r][p])
                continue;
            result->median[r][p] = percentile(direct.ms[r][p], 0.5);
            result->trips[r][p] = (percentile(delayed.ms[r][p], 0.5) -
                                   percentile(undelayed.ms[r][p], 0.5)) /
                (2 * DELAY_US / 1000.0);
            int failures =
                direct.failures[r][p] + undelayed.failures[r][p] + delayed.failures[r][p];
            printf("  %-18s %-21s %6.2f ms %6.2f ms %12.1f %9d\n", p == 0 ? ROUTE_NAMES[r] : "",
                   PROGRAM_NAMES[r][p], result->median[r][p],
                   percentile(direct.ms[r][p], 0.1), result->trips[r][p], failures);
        }
    for (int r = 0; r < ROUTE_COUNT; r++) {
        double check = result->median[r][CHECK] / result->median[r][FLOOR];
        double change = result->median[r][SWITCH] / result->median[r][FLOOR];
        printf("  %s: /r = %.2fx its floor, activation = %.2fx; goal at most %.1fx: %s\n",
               ROUTE_NAMES[r], check, change, GOAL_OVER_FLOOR,
               check <= GOAL_OVER_FLOOR && change <= GOAL_OVER_FLOOR ? "met" : "NOT met");
    }
    printf("  %s beside floor (b): /r = %.2fx, activation = %.2fx\n", ROUTE_NAMES[SCRIPT],
           result->median[SCRIPT][CHECK] / result->median[SCRIPT][SECOND_FLOOR],
           result->median[SCRIPT][SWITCH] / result->median[SCRIPT][SECOND_FLOOR]);
    return true;
}

// The proxies, each run as the session's user; the granted one from the
// copy that a .desktop file names, so that KWin grants its clients the
// window management as it grants the granted kova.
bool start_proxies(Bench* bench)
{
    const KwinDesktop& desktop = bench->desktop;
    std::string programs[2] = {
        kwin_desktop_program(desktop, KOVA_DELAY_PROXY_PATH, "kova-delay-proxy", true),
        kwin_desktop_program(desktop, KOVA_DELAY_PROXY_PATH, "kova-delay-proxy-plain",
                             false)};
    std::string wayland = desktop.runtime_dir + "/" + desktop.wayland_display;
    std::string bus = desktop.bus_address.substr(sizeof "unix:path=" - 1);
    const std::string servers[PROXY_COUNT] = {wayland, wayland, bus};
    for (int p = 0; p < PROXY_COUNT; p++) {
        std::string program = programs[p == WAYLAND_GRANTED ? 0 : 1];
        if (program.empty() ||
            !session_program_start(&bench->proxies[p],
                                   {program, servers[p],
                                    desktop.runtime_dir + "/" + PROXY_SOCKETS[p]},
                                   kwin_session_variables(desktop)) ||
            !session_program_await(&bench->proxies[p], "ready", RUN_TIMEOUT_MS)) {
            fprintf(stderr, "kova_kde_bench: no delaying proxy %s\n", PROXY_SOCKETS[p]);
            return false;
        }
    }
    return true;
}

// The session's variables and nothing that leads to another desktop.
void make_environments(Bench* bench)
{
    const KwinDesktop& desktop = bench->desktop;
    const std::vector<std::string> drop = {"DISPLAY", "WINDOWID", "SWAYSOCK", "I3SOCK",
                                           "WAYLAND_SOCKET", "XDG_CURRENT_DESKTOP"};
    // kova runs as a Plasma session runs it: its Xwayland's DISPLAY is set
    // too, which a request must not pay for when KWin serves it.
    std::vector<std::string> session = kwin_session_variables(desktop);
    if (!desktop.x_display.empty())
        session.push_back("DISPLAY=" + desktop.x_display);
    environment_with(&bench->direct, session, drop);
    for (int r = 0; r < ROUTE_COUNT; r++) {
        std::string bus = desktop.bus_address;
        if (r == SCRIPT)
            bus = "unix:path=" + desktop.runtime_dir + "/" + PROXY_SOCKETS[BUS];
        std::vector<std::string> variables = {
            "XDG_RUNTIME_DIR=" + desktop.runtime_dir, "HOME=" + desktop.directory,
            "DBUS_SESSION_BUS_ADDRESS=" + bus,
            std::string("WAYLAND_DISPLAY=") +
                PROXY_SOCKETS[r == NATIVE ? WAYLAND_GRANTED : WAYLAND_PLAIN]};
        if (!desktop.x_display.empty())
            variables.push_back("DISPLAY=" + desktop.x_display);
        environment_with(&bench->proxied[r], variables, drop);
    }
}

bool bench_desktop(Bench* bench)
{
    const KwinDesktop& desktop = bench->desktop;
    bench->kova[NATIVE] = kwin_desktop_program(desktop, KOVA_PATH, "kova", true);
    bench->kova[SCRIPT] = kwin_desktop_program(desktop, KOVA_PATH, "kova-plain", false);
    bench->floors[NATIVE] = kwin_desktop_program(desktop, KOVA_FLOOR_WAYLAND_REGISTRY_PATH,
                                                 "kova-floor-registry", true);
    bench->floors[SCRIPT] =
        kwin_desktop_program(desktop, KOVA_FLOOR_DBUS_PING_PATH, "kova-floor-ping", false);
    bench->script_floor = kwin_desktop_program(desktop, KOVA_FLOOR_KWIN_SCRIPT_PATH,
                                               "kova-floor-script", false);
    bench->plasma = kwin_desktop_program(desktop, KOVA_TEST_PLASMA_PATH, "kova-test-plasma",
                                         true);
    bench->test_wl = kwin_desktop_program(desktop, KOVA_TEST_WL_PATH, "kova-test-wl", false);
    for (const std::string& program : {bench->kova[NATIVE], bench->kova[SCRIPT],
                                       bench->floors[NATIVE], bench->floors[SCRIPT],
                                       bench->script_floor, bench->plasma, bench->test_wl})
        if (program.empty())
            return false;
    // kova stripped, as a package installs it: KWin reads and hashes the
    // whole executable of every client it grants, on each connection, and
    // the build's debug information would add to that cost. Its library,
    // copied beside the copies, the same.
    std::string library = desktop.directory + "/libkova-cli.so";
    for (const std::string& copy : {bench->kova[NATIVE], bench->kova[SCRIPT], library})
        if (run_program({"strip", copy}).exit_code != 0)
            return false;
    if (!start_proxies(bench))
        return false;
    make_environments(bench);
    // kova-test-plasma runs with this process's environment.
    for (const char* name : {"DISPLAY", "WINDOWID", "SWAYSOCK", "I3SOCK", "WAYLAND_SOCKET"})
        unsetenv(name);
    setenv("XDG_RUNTIME_DIR", desktop.runtime_dir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", desktop.wayland_display.c_str(), 1);
    printf("headless KWin, WAYLAND_DISPLAY=%s, every program run as uid %d\n",
           desktop.wayland_display.c_str(), int(session_uid()));
    Result results[SIZES];
    for (int size = 0; size < SIZES; size++)
        if (!bench_windows(bench, WINDOW_COUNTS[size], &results[size]))
            return false;
    printf("\nround trips by windows:%16s", "");
    for (int windows : WINDOW_COUNTS)
        printf(" %6d", windows);
    printf("\n");
    for (int r = 0; r < ROUTE_COUNT; r++)
        for (int p = 0; p < PROGRAM_COUNT; p++) {
            if (!PROGRAM_NAMES[r][p])
                continue;
            printf("  %-18s %-21s", ROUTE_NAMES[r], PROGRAM_NAMES[r][p]);
            for (int size = 0; size < SIZES; size++)
                printf(" %6.1f", results[size].trips[r][p]);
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
    bench->fillers = bench->pair = {0, -1, -1, ""};
    for (SessionProgram& proxy : bench->proxies)
        proxy = {0, -1, -1, ""};
    bool done = false;
    // No bus monitor: it would be handed a copy of each script route call.
    if (!stop_signal && kwin_desktop_start(&bench->desktop, false, false)) {
        done = bench_desktop(bench);
        for (SessionProgram& proxy : bench->proxies)
            session_program_stop(&proxy);
        session_program_stop(&bench->pair);
        session_program_stop(&bench->fillers);
        kwin_desktop_stop(&bench->desktop);
    } else if (!stop_signal) {
        fputs("kova_kde_bench: could not start a headless KWin\n", stderr);
    }
    delete bench;
    if (stop_signal)
        fprintf(stderr, "kova_kde_bench: stopped by signal %d\n", int(stop_signal));
    else if (!done)
        fputs("kova_kde_bench: the desktop failed during the run\n", stderr);
    return done ? 0 : 1;
}
