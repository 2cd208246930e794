// kova_wayland_bench [labwc|wayfire|phoc|cage]: what one request costs on a
// Wayland desktop. On a private headless sway with 10, 100 and 1000
// toplevels, the time and the round trips of a whole kova run (check-only
// /r, and an activation) through each of kova's Wayland backends, beside a
// floor of the same kind of process: sway's tree read whole
// (kova_floor_sway_tree) for the sway IPC backend, and a foreign-toplevel
// listing (kova_floor_wlr_list) for the wlroots one; and kova-list with the
// same words as kova /r, which should cost what kova /r does. Round trips
// are counted through proxies that hold every chunk a fixed time in each
// direction. With a compositor named, the foreign-toplevel route alone on
// that one, with 10 and 100 toplevels, its activations checked by
// kova-test-wlr. On either, the order rule's own cost: the compositor's
// executable read for its wlroots, in this process, as kova reads it once a
// request. The goals are printed beside the results.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "bench/delay_proxy.h"
#include "platform/backends/wlr/wlr_announce_order.h"
#include "platform/shared/linux/elf_needed.h"
#include "platform/shared/linux/socket_peer.h"
#include "tests/support/run_program.h"
#include "tests/support/sway_ipc.h"
#include "tests/support/sway_test_desktop.h"
#include "tests/support/wlr_compositors.h"

namespace {

constexpr int RUNS = 30;          // per program and window count, direct
constexpr int DELAYED_RUNS = 20;  // per program and delay, through the proxies
// sway takes some 50 ms to write a tree of 1000 views, and that varies by a
// few ms: 10 ms each way keeps the round trips counted from it within noise.
constexpr int DELAY_US = 10000;
constexpr int RUN_TIMEOUT_MS = 10000;
constexpr int BATCH = 100;        // windows per kova-test-wl and per workspace
constexpr int MAKE_TIMEOUT_MS = 60000;  // one batch mapped and listed
constexpr int SETTLE_MS = 2000;   // sway's focus on the target, after kova
constexpr int WINDOW_COUNTS[] = {10, 100, 1000};
constexpr int SIZES = sizeof WINDOW_COUNTS / sizeof WINDOW_COUNTS[0];

// Goals, printed beside the results.
constexpr double GOAL_SWAY_CHECK_OVER_FLOOR_1000 = 1.5;
constexpr double GOAL_WLR_CHECK_OVER_FLOOR = 1.3;
constexpr double GOAL_LISTER_OVER_CHECK = 1.1;
constexpr double GOAL_ORDER_READ_US = 100;
constexpr double GOAL_ORDER_READ_SHARE = 0.02;  // of a kova /r at 10 toplevels
constexpr int ORDER_READS = 2000;
// Round trips "do not grow with N" when the most at 100 or 1000 windows is
// at most this much above the count at 10: the measurement's own noise.
constexpr double TRIPS_NOISE = 0.5;

enum Backend { SWAY, WLR, BACKEND_COUNT };
const char* const BACKEND_NAMES[BACKEND_COUNT] = {"sway IPC", "foreign toplevel"};

enum Program { FLOOR, CHECK, LISTER, SWITCH, PROGRAM_COUNT };
const char* const PROGRAM_NAMES[BACKEND_COUNT][PROGRAM_COUNT] = {
    {"floor: sway tree", "kova /r", "kova-list", "kova activation"},
    {"floor: toplevel list", "kova /r", "kova-list", "kova activation"}};

const char* const FLOOR_ARGV[BACKEND_COUNT][2] = {
    {KOVA_FLOOR_SWAY_TREE_PATH, nullptr}, {KOVA_FLOOR_WLR_LIST_PATH, nullptr}};
const char* const CHECK_ARGV[] = {KOVA_PATH, "*never*", "/r", nullptr};
const char* const LISTER_ARGV[] = {KOVA_LIST_PATH, "*never*", "/r", nullptr};
const char* const PAIR_TITLES[2] = {"bench a", "bench b"};
const char* const SWITCH_ARGV[2][3] = {{KOVA_PATH, PAIR_TITLES[0], nullptr},
                                       {KOVA_PATH, PAIR_TITLES[1], nullptr}};
const char APP_ID[] = "kova-bench";
const char PAIR_WORKSPACE[] = "bench";

// The proxies' sockets, in the session's runtime directory.
const char* const PROXY_NAMES[BACKEND_COUNT] = {"kova-bench-ipc.sock",
                                                "kova-bench-wayland.sock"};

struct Bench {
    SwayDesktop desktop;
    SwayIpc ipc;
    std::vector<SessionProgram> fillers;  // BATCH windows each at most
    int filler_count;                     // "Window 0" on
    SessionProgram pair;                  // "bench a" and "bench b", made last
    int64_t pair_ids[2];
    int64_t focused;                      // the view sway focused, last seen
    Environment direct[BACKEND_COUNT];
    Environment proxied[BACKEND_COUNT];
    DelayProxy proxies[BACKEND_COUNT];
    std::string proxy_paths[BACKEND_COUNT];  // "" while none listens there
};

struct Samples {
    std::vector<double> ms[BACKEND_COUNT][PROGRAM_COUNT];
    int failures[BACKEND_COUNT][PROGRAM_COUNT];
    int through_proxy[BACKEND_COUNT][PROGRAM_COUNT];  // runs that connected
};

// Whether sway puts the focus on the view within SETTLE_MS; notes the
// focus it saw last.
bool settles_on(Bench* bench, int64_t view)
{
    bool there = sway_wait(&bench->ipc, SETTLE_MS, "the focus on view " + std::to_string(view), [&] {
        bench->focused = sway_focused_view(&bench->ipc);
        return stop_signal || bench->focused == view;
    });
    return there && bench->focused == view;
}

// The words of a program's run, an activation's for the pair's target.
const char* const* program_argv(Backend backend, Program program, int target)
{
    return program == FLOOR ? FLOOR_ARGV[backend]
        : program == LISTER ? LISTER_ARGV
        : program == SWITCH ? SWITCH_ARGV[target]
                            : CHECK_ARGV;
}

// One run of the program; an activation goes to whichever of the pair does
// not have the focus, and counts as failed unless kova says FOCUS and sway,
// asked from outside, agrees.
void run_once(Bench* bench, Backend backend, Program program, bool proxied,
              Samples* samples)
{
    int expected = program == CHECK ? 2 : 0;
    int target = program == SWITCH && bench->focused == bench->pair_ids[0] ? 1 : 0;
    const char* const* argv = program_argv(backend, program, target);
    const Environment& env =
        proxied ? bench->proxied[backend] : bench->direct[backend];
    int accepted = bench->proxies[backend].accepted.load();
    Timed timed = run_timed(argv, env, RUN_TIMEOUT_MS);
    bool good = timed.exit_code == expected;
    if (program == SWITCH)
        good = settles_on(bench, bench->pair_ids[target]) && good;
    samples->ms[backend][program].push_back(timed.ms);
    samples->failures[backend][program] += !good;
    samples->through_proxy[backend][program] +=
        bench->proxies[backend].accepted.load() != accepted;
}

// Runs every program of both backends `runs` times, interleaved, so that a
// drift of the machine's speed touches all alike.
void sample(Bench* bench, bool proxied, int runs, Samples* samples)
{
    *samples = {};
    for (int backend = 0; backend < BACKEND_COUNT; backend++)
        for (int program = 0; program < PROGRAM_COUNT; program++)
            run_once(bench, Backend(backend), Program(program), proxied, samples);
    *samples = {};  // that was to warm the caches
    for (int i = 0; i < runs && !stop_signal; i++)
        for (int backend = 0; backend < BACKEND_COUNT; backend++)
            for (int program = 0; program < PROGRAM_COUNT; program++)
                run_once(bench, Backend(backend), Program(program), proxied,
                         samples);
}

int view_count(Bench* bench)
{
    std::vector<SwayView> views;
    return sway_views(&bench->ipc, &views) ? int(views.size()) : -1;
}

// Starts kova-test-wl with the titles on the workspace, focused first, and
// waits until sway lists `views` views in all.
bool make_windows(Bench* bench, SessionProgram* program, const std::string& workspace,
                  const std::vector<std::string>& titles, int views)
{
    // The session's user runs a copy: the build tree may be out of its reach.
    std::vector<std::string> argv = {
        wayland_desktop_program(bench->desktop, KOVA_TEST_WL_PATH), APP_ID};
    argv.insert(argv.end(), titles.begin(), titles.end());
    return sway_command(&bench->ipc, "workspace " + workspace) &&
        session_program_start(program, argv, wayland_session_variables(bench->desktop)) &&
        session_program_await(program, "ready", MAKE_TIMEOUT_MS) &&
        sway_wait(&bench->ipc, MAKE_TIMEOUT_MS, std::to_string(views) + " views in all",
                  [&] { return stop_signal || view_count(bench) == views; }) &&
        !stop_signal;
}

// The titles of the next batch of fillers, "Window N" on from N = first:
// BATCH at most, and no more than window_count - 2 fillers in all.
std::vector<std::string> next_fillers(int first, int window_count)
{
    std::vector<std::string> titles;
    for (int i = first; i < window_count - 2 && i < first + BATCH; i++)
        titles.push_back("Window " + std::to_string(i));
    return titles;
}

// Grows the desktop to window_count views: the pair goes, the fillers are
// made up to window_count - 2 in batches, each on a workspace of its own,
// and the pair is made again, last, on a workspace of its own that stays
// focused.
bool grow_desktop(Bench* bench, int window_count)
{
    session_program_stop(&bench->pair);
    while (bench->filler_count < window_count - 2) {
        std::vector<std::string> titles = next_fillers(bench->filler_count, window_count);
        bench->fillers.push_back({0, -1, -1, ""});
        bench->filler_count += int(titles.size());
        if (!make_windows(bench, &bench->fillers.back(),
                          std::to_string(bench->fillers.size()), titles, bench->filler_count))
            return false;
    }
    if (!make_windows(bench, &bench->pair, PAIR_WORKSPACE,
                      {PAIR_TITLES[0], PAIR_TITLES[1]}, window_count))
        return false;
    for (int i = 0; i < 2; i++)
        bench->pair_ids[i] = sway_view_by_name(&bench->ipc, PAIR_TITLES[i]);
    bench->focused = sway_focused_view(&bench->ipc);
    return bench->pair_ids[0] != 0 && bench->pair_ids[1] != 0 &&
        (bench->focused == bench->pair_ids[0] || bench->focused == bench->pair_ids[1]);
}

const char* verdict(bool met)
{
    return met ? "met" : "NOT met";
}

struct Result {
    double median[BACKEND_COUNT][PROGRAM_COUNT];
    double low[BACKEND_COUNT][PROGRAM_COUNT];
    double trips[BACKEND_COUNT][PROGRAM_COUNT];
};

bool bench_windows(Bench* bench, int window_count, Result* result)
{
    if (!grow_desktop(bench, window_count))
        return false;
    Samples direct, undelayed, delayed;
    sample(bench, false, RUNS, &direct);
    for (DelayProxy& proxy : bench->proxies)
        delay_proxy_set_delay(&proxy, 0);
    sample(bench, true, DELAYED_RUNS, &undelayed);
    for (DelayProxy& proxy : bench->proxies)
        delay_proxy_set_delay(&proxy, DELAY_US);
    sample(bench, true, DELAYED_RUNS, &delayed);
    for (DelayProxy& proxy : bench->proxies)
        delay_proxy_set_delay(&proxy, 0);
    if (stop_signal)
        return false;

    printf("\n%d toplevels (%d listed by sway) on %zu workspaces, %d runs each; "
           "round trips through the proxies from %d runs at 0 and %.1f ms\n"
           "(proxied: the runs that connected through their proxy):\n",
           window_count, view_count(bench), bench->fillers.size() + 1, RUNS,
           DELAYED_RUNS, DELAY_US / 1000.0);
    printf("  %-17s %-21s %9s %9s %12s %9s %8s\n", "", "", "median", "10%",
           "round trips", "failures", "proxied");
    for (int b = 0; b < BACKEND_COUNT; b++)
        for (int p = 0; p < PROGRAM_COUNT; p++) {
            result->median[b][p] = percentile(direct.ms[b][p], 0.5);
            result->low[b][p] = percentile(direct.ms[b][p], 0.1);
            result->trips[b][p] = (percentile(delayed.ms[b][p], 0.5) -
                                   percentile(undelayed.ms[b][p], 0.5)) /
                (2 * DELAY_US / 1000.0);
            int failures = direct.failures[b][p] + undelayed.failures[b][p] +
                delayed.failures[b][p];
            // The runs through the proxy that connected to it at all: a
            // program served by another backend, or by none, never does.
            int proxied = undelayed.through_proxy[b][p] + delayed.through_proxy[b][p];
            printf("  %-17s %-21s %6.2f ms %6.2f ms %12.1f %9d %4d/%d\n",
                   p == 0 ? BACKEND_NAMES[b] : "", PROGRAM_NAMES[b][p],
                   result->median[b][p], result->low[b][p], result->trips[b][p],
                   failures, proxied, 2 * DELAYED_RUNS);
        }
    for (int b = 0; b < BACKEND_COUNT; b++) {
        printf("  %s: kova /r = %.2fx its floor, activation = %.2fx its floor\n",
               BACKEND_NAMES[b], result->median[b][CHECK] / result->median[b][FLOOR],
               result->median[b][SWITCH] / result->median[b][FLOOR]);
        double lister = result->median[b][LISTER] / result->median[b][CHECK];
        printf("  %s: kova-list = %.2fx kova /r; goal: at most %.1fx: %s\n", BACKEND_NAMES[b],
               lister, GOAL_LISTER_OVER_CHECK, verdict(lister <= GOAL_LISTER_OVER_CHECK));
        if (undelayed.through_proxy[b][CHECK] + delayed.through_proxy[b][CHECK] == 0)
            printf("  note: kova never connected through the %s proxy: another "
                   "backend served its %s rows\n", BACKEND_NAMES[b], BACKEND_NAMES[b]);
    }
    double wlr_ratio = result->median[WLR][CHECK] / result->median[WLR][FLOOR];
    printf("  goal: foreign-toplevel /r at most %.1fx its floor: %s\n",
           GOAL_WLR_CHECK_OVER_FLOOR, verdict(wlr_ratio <= GOAL_WLR_CHECK_OVER_FLOOR));
    if (window_count == 1000) {
        double sway_ratio = result->median[SWAY][CHECK] / result->median[SWAY][FLOOR];
        printf("  goal: sway IPC /r at most %.1fx its floor: %s\n",
               GOAL_SWAY_CHECK_OVER_FLOOR_1000,
               verdict(sway_ratio <= GOAL_SWAY_CHECK_OVER_FLOOR_1000));
    }
    fflush(stdout);
    return true;
}

// The round trips of every program by window count, and whether they grow.
void print_trips(const Result* results)
{
    printf("\nround trips by toplevels:%13s", "");
    for (int window_count : WINDOW_COUNTS)
        printf(" %6d", window_count);
    printf("\n");
    for (int b = 0; b < BACKEND_COUNT; b++)
        for (int p = 0; p < PROGRAM_COUNT; p++) {
            printf("  %-16s %-21s", BACKEND_NAMES[b], PROGRAM_NAMES[b][p]);
            double most = results[1].trips[b][p];
            for (int size = 0; size < SIZES; size++) {
                printf(" %6.1f", results[size].trips[b][p]);
                most = std::max(most, results[size].trips[b][p]);
            }
            if (p == FLOOR)
                printf("\n");
            else
                printf("   goal: do not grow with N: %s\n",
                       verdict(most <= results[0].trips[b][p] + TRIPS_NOISE));
        }
}

// kova's environments: the session's variables and nothing that leads to
// another desktop; the sway IPC backend gets SWAYSOCK, the foreign-toplevel
// one neither SWAYSOCK nor I3SOCK. Through the proxies the sway IPC rows
// get SWAYSOCK of their proxy, the foreign-toplevel rows WAYLAND_DISPLAY of
// theirs (an absolute path). Every row has sway's Xwayland DISPLAY, as a
// sway session does, which a request must not pay for when sway serves it.
void make_environments(Bench* bench)
{
    const SwayDesktop& desktop = bench->desktop;
    std::vector<std::string> session = wayland_session_variables(desktop);
    if (!desktop.x_display.empty())
        session.push_back("DISPLAY=" + desktop.x_display);
    std::vector<std::string> sway = session, sway_proxied = session;
    sway.push_back("SWAYSOCK=" + desktop.swaysock);
    sway_proxied.push_back("SWAYSOCK=" + bench->proxy_paths[SWAY]);
    std::vector<std::string> wlr_proxied = {
        "XDG_RUNTIME_DIR=" + desktop.runtime_dir,
        "WAYLAND_DISPLAY=" + bench->proxy_paths[WLR]};
    if (!desktop.x_display.empty())
        wlr_proxied.push_back("DISPLAY=" + desktop.x_display);
    environment_with(&bench->direct[SWAY], sway,
                     {"DISPLAY", "I3SOCK", "WINDOWID", "XDG_CURRENT_DESKTOP"});
    environment_with(&bench->proxied[SWAY], sway_proxied,
                     {"DISPLAY", "I3SOCK", "WINDOWID", "XDG_CURRENT_DESKTOP"});
    environment_with(&bench->direct[WLR], session,
                     {"DISPLAY", "I3SOCK", "WINDOWID", "XDG_CURRENT_DESKTOP", "SWAYSOCK"});
    environment_with(&bench->proxied[WLR], wlr_proxied,
                     {"DISPLAY", "I3SOCK", "WINDOWID", "XDG_CURRENT_DESKTOP", "SWAYSOCK"});
}

bool start_proxies(Bench* bench)
{
    const SwayDesktop& desktop = bench->desktop;
    const std::string servers[BACKEND_COUNT] = {
        desktop.swaysock, desktop.runtime_dir + "/" + desktop.wayland_display};
    for (int b = 0; b < BACKEND_COUNT; b++) {
        std::string path = desktop.runtime_dir + "/" + PROXY_NAMES[b];
        if (!delay_proxy_start_at(&bench->proxies[b], servers[b].c_str(),
                                  path.c_str())) {
            fprintf(stderr, "kova_wayland_bench: no delaying proxy at %s\n",
                    path.c_str());
            return false;
        }
        bench->proxy_paths[b] = path;
    }
    return true;
}

void stop_proxies(Bench* bench)
{
    for (int b = 0; b < BACKEND_COUNT; b++)
        if (!bench->proxy_paths[b].empty()) {
            delay_proxy_stop(&bench->proxies[b]);
            unlink(bench->proxy_paths[b].c_str());
            bench->proxy_paths[b].clear();
        }
}

// ---- the order rule's own cost ----

// A connection to the compositor's socket, as kova's is made; -1 without.
int compositor_socket(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The median time of the order rule's read in this process (the socket's
// peer, its /proc/PID/exe, the dynamic section), in microseconds, with what
// it found; 0 when no connection could be made.
double order_read_us(const WaylandDesktop& desktop)
{
    int fd = compositor_socket(desktop.runtime_dir + "/" + desktop.wayland_display);
    if (fd < 0)
        return 0;
    char library[ELF_NEEDED_NAME_ROOM];
    ElfNeeded found = process_needed_find(socket_peer_pid(fd), "libwlroots", library, INT64_MAX);
    bool newest_first = false;
    std::vector<double> us;
    for (int i = 0; i < ORDER_READS && !stop_signal; i++) {
        double start = bench_now_ms();
        newest_first = wlr_compositor_announces_newest_first(fd, INT64_MAX);
        us.push_back((bench_now_ms() - start) * 1000);
    }
    close(fd);
    const char* const seen[] = {"cannot be read", "needs no shared wlroots", library};
    printf("order rule: the compositor's executable %s: %s; read in %.1f us "
           "(median of %d, 10%%: %.1f us)\n",
           found == ELF_NEEDED_FOUND ? "needs" : "", seen[found],
           percentile(us, 0.5), int(us.size()), percentile(us, 0.1));
    printf("  so kova reads its list %s\n",
           newest_first ? "backwards (announced newest first)" : "as announced");
    return percentile(us, 0.5);
}

void print_order_goals(double read_us, double check_ms)
{
    double share = read_us / 1000 / check_ms;
    printf("  goal: the order rule's read at most %.0f us: %s (%.1f us); at most %.0f%% of a "
           "kova /r at 10 toplevels: %s (%.2f%% of %.2f ms)\n",
           GOAL_ORDER_READ_US, verdict(read_us <= GOAL_ORDER_READ_US), read_us,
           GOAL_ORDER_READ_SHARE * 100, verdict(share <= GOAL_ORDER_READ_SHARE), share * 100,
           check_ms);
}

// Everything between sway's start and its stop.
bool bench_desktop(Bench* bench)
{
    if (!sway_ipc_open(&bench->ipc, bench->desktop.swaysock, SETTLE_MS) ||
        !start_proxies(bench))
        return false;
    make_environments(bench);
    printf("headless sway (%s), WAYLAND_DISPLAY=%s; proxies at %s and %s\n",
           sway_version(bench->desktop.swaysock, SETTLE_MS).c_str(),
           bench->desktop.wayland_display.c_str(), bench->proxy_paths[SWAY].c_str(),
           bench->proxy_paths[WLR].c_str());
    double read_us = order_read_us(bench->desktop);
    Result results[SIZES];
    bool done = true;
    for (int size = 0; size < SIZES && done; size++)
        done = bench_windows(bench, WINDOW_COUNTS[size], &results[size]);
    if (done) {
        print_trips(results);
        print_order_goals(read_us, results[0].median[WLR][CHECK]);
    }
    return done;
}

// ---- another wlroots compositor: the foreign-toplevel route alone ----

constexpr int COMPOSITOR_WINDOW_COUNTS[] = {10, 100};

struct CompositorBench {
    Compositor compositor;
    WaylandDesktop desktop;
    std::vector<SessionProgram> fillers;  // BATCH windows each at most
    int filler_count;
    SessionProgram pair;
    std::string activated;  // the title kova-test-wlr saw activated last
    Environment env;  // kova's and its floor's
};

// The titles kova-test-wlr lists, and the activated one.
std::vector<std::string> listed(CompositorBench* bench)
{
    std::vector<std::string> titles;
    std::istringstream lines(run_program_for({KOVA_TEST_WLR_PATH, "list"}, RUN_TIMEOUT_MS).out);
    std::string states, title;
    bench->activated.clear();
    while (lines >> states && std::getline(lines, title)) {
        titles.push_back(title.substr(1));
        if (states.find('a') != std::string::npos)
            bench->activated = titles.back();
    }
    return titles;
}

// Starts kova-test-wl with the titles and waits until the compositor lists
// `count` toplevels in all.
bool compositor_windows(CompositorBench* bench, SessionProgram* program,
                        const std::vector<std::string>& titles, int count)
{
    std::vector<std::string> argv = {
        wayland_desktop_program(bench->desktop, KOVA_TEST_WL_PATH), APP_ID};
    argv.insert(argv.end(), titles.begin(), titles.end());
    if (!session_program_start(program, argv, wayland_session_variables(bench->desktop)) ||
        !session_program_await(program, "ready", MAKE_TIMEOUT_MS))
        return false;
    for (double deadline = bench_now_ms() + MAKE_TIMEOUT_MS;
         bench_now_ms() < deadline && !stop_signal;)
        if (int(listed(bench).size()) == count)
            return true;
    return false;
}

// As grow_desktop, with no workspaces: the fillers, then the pair, made last.
bool compositor_grow(CompositorBench* bench, int window_count)
{
    session_program_stop(&bench->pair);
    while (bench->filler_count < window_count - 2) {
        std::vector<std::string> titles = next_fillers(bench->filler_count, window_count);
        bench->fillers.push_back({0, -1, -1, ""});
        bench->filler_count += int(titles.size());
        if (!compositor_windows(bench, &bench->fillers.back(), titles, bench->filler_count))
            return false;
    }
    return compositor_windows(bench, &bench->pair, {PAIR_TITLES[0], PAIR_TITLES[1]},
                              window_count);
}

// Every program `runs` times, interleaved; an activation goes to whichever
// of the pair is not activated, and counts as failed unless kova says FOCUS
// and kova-test-wlr, asked from outside, agrees.
void compositor_sample(CompositorBench* bench, int runs, std::vector<double> ms[PROGRAM_COUNT],
                       int failures[PROGRAM_COUNT])
{
    for (int i = 0; i <= runs && !stop_signal; i++)  // the first run warms the caches
        for (int program = 0; program < PROGRAM_COUNT; program++) {
            int target = bench->activated == PAIR_TITLES[0] ? 1 : 0;
            Timed timed = run_timed(program_argv(WLR, Program(program), target), bench->env,
                                    RUN_TIMEOUT_MS);
            bool good = timed.exit_code == (program == CHECK ? 2 : 0);
            if (program == SWITCH) {
                listed(bench);
                good = good && bench->activated == PAIR_TITLES[target];
            }
            if (i == 0)
                continue;
            ms[program].push_back(timed.ms);
            failures[program] += !good;
        }
}

bool compositor_bench(CompositorBench* bench)
{
    environment_with(&bench->env, wayland_session_variables(bench->desktop),
                     {"DISPLAY", "I3SOCK", "WINDOWID", "XDG_CURRENT_DESKTOP", "SWAYSOCK",
                      "DBUS_SESSION_BUS_ADDRESS"});
    // kova-test-wlr runs with this process's own.
    setenv("XDG_RUNTIME_DIR", bench->desktop.runtime_dir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", bench->desktop.wayland_display.c_str(), 1);
    printf("headless %s, WAYLAND_DISPLAY=%s\n", COMPOSITOR_PROGRAMS[bench->compositor],
           bench->desktop.wayland_display.c_str());
    double read_us = order_read_us(bench->desktop);
    double check_at_10 = 0;
    for (int window_count : COMPOSITOR_WINDOW_COUNTS) {
        if (!compositor_grow(bench, window_count))
            return false;
        std::vector<double> ms[PROGRAM_COUNT];
        int failures[PROGRAM_COUNT] = {};
        compositor_sample(bench, RUNS, ms, failures);
        if (stop_signal)
            return false;
        printf("\n%d toplevels, %d runs each:\n", window_count, RUNS);
        printf("  %-21s %9s %9s %9s\n", "", "median", "10%", "failures");
        double median[PROGRAM_COUNT];
        for (int p = 0; p < PROGRAM_COUNT; p++) {
            median[p] = percentile(ms[p], 0.5);
            printf("  %-21s %6.2f ms %6.2f ms %9d\n", PROGRAM_NAMES[WLR][p], median[p],
                   percentile(ms[p], 0.1), failures[p]);
        }
        double ratio = median[CHECK] / median[FLOOR];
        printf("  kova /r = %.2fx its floor, activation = %.2fx its floor\n", ratio,
               median[SWITCH] / median[FLOOR]);
        printf("  goal: foreign-toplevel /r at most %.1fx its floor: %s\n",
               GOAL_WLR_CHECK_OVER_FLOOR, verdict(ratio <= GOAL_WLR_CHECK_OVER_FLOOR));
        double lister = median[LISTER] / median[CHECK];
        printf("  kova-list = %.2fx kova /r; goal: at most %.1fx: %s\n", lister,
               GOAL_LISTER_OVER_CHECK, verdict(lister <= GOAL_LISTER_OVER_CHECK));
        if (window_count == 10)
            check_at_10 = median[CHECK];
    }
    print_order_goals(read_us, check_at_10);
    return true;
}

int compositor_main(Compositor compositor)
{
    CompositorBench* bench = new CompositorBench{};
    bench->compositor = compositor;
    bench->pair = {0, -1, -1, ""};
    std::string why;
    bool done = false;
    if (compositor_start(&bench->desktop, compositor, int64_t(bench_now_ms()) + MAKE_TIMEOUT_MS,
                         &why))
        done = compositor_bench(bench);
    else
        fprintf(stderr, "kova_wayland_bench: %s\n", why.c_str());
    session_program_stop(&bench->pair);
    for (SessionProgram& fillers : bench->fillers)
        session_program_stop(&fillers);
    wayland_desktop_stop(&bench->desktop);
    delete bench;
    return done ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    catch_stop_signals();
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 2) {
        for (int c = 0; c < COMPOSITORS; c++)
            if (strcmp(argv[1], COMPOSITOR_PROGRAMS[c]) == 0)
                return compositor_main(Compositor(c));
    }
    if (argc != 1) {
        fputs("usage: kova_wayland_bench [labwc|wayfire|phoc|cage]\n", stderr);
        return 2;
    }
    Bench* bench = new Bench{};
    bench->ipc = {-1, -1};
    bench->pair = {0, -1, -1, ""};
    bool done = false;
    if (!stop_signal && sway_desktop_start(&bench->desktop)) {
        done = bench_desktop(bench);
        stop_proxies(bench);
        session_program_stop(&bench->pair);
        for (SessionProgram& fillers : bench->fillers)
            session_program_stop(&fillers);
        sway_ipc_close(&bench->ipc);
        sway_desktop_stop(&bench->desktop);
    } else if (!stop_signal) {
        fputs("kova_wayland_bench: could not start a headless sway\n", stderr);
    }
    delete bench;
    if (stop_signal)
        fprintf(stderr, "kova_wayland_bench: stopped by signal %d\n", int(stop_signal));
    else if (!done)
        fputs("kova_wayland_bench: the desktop failed during the run\n", stderr);
    return done ? 0 : 1;
}
