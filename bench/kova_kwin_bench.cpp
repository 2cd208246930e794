// kova_kwin_bench: what one request costs on KWin, through each KDE route.
// On a private headless KWin (as the tests start it) with 10 and 100
// windows, whole kova runs as the session's user: a check-only /r that
// matches nothing (the whole list read) and an activation (alternating
// between two windows, so that each moves the focus), through the native
// route (a kova that a .desktop file grants the window management) and the
// script route (one that none grants). Beside them the floor: the same
// setpriv running /bin/true, which every run pays too.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_run.h"
#include "tests/support/kwin_test_desktop.h"

namespace {

constexpr int RUNS = 40;  // per program and window count, interleaved
constexpr int RUN_TIMEOUT_MS = 10000;
constexpr int MAKE_TIMEOUT_MS = 60000;
constexpr int WINDOW_COUNTS[] = {10, 100};

enum Program { FLOOR, CHECK_NATIVE, CHECK_SCRIPT, SWITCH_NATIVE, SWITCH_SCRIPT, PROGRAMS };
const char* const PROGRAM_NAMES[PROGRAMS] = {
    "floor: setpriv /bin/true", "native kova /r", "script kova /r",
    "native kova activation", "script kova activation"};
const char* const PAIR_TITLES[2] = {"bench a", "bench b"};

struct Bench {
    KwinDesktop desktop;
    SessionProgram windows;
    std::string kova, kova_undeclared;
    Environment env;
};

std::vector<std::string> as_session_user(const std::vector<std::string>& argv)
{
    std::vector<std::string> words = {
        "/usr/bin/setpriv", "--reuid=" + std::to_string(SESSION_UID),
        "--regid=" + std::to_string(SESSION_GID), "--clear-groups", "--"};
    words.insert(words.end(), argv.begin(), argv.end());
    return words;
}

// count windows: count - 2 fillers, then the pair, made last.
bool start(Bench* bench, int count)
{
    if (!kwin_desktop_start(&bench->desktop))
        return false;
    const KwinDesktop& desktop = bench->desktop;
    bench->kova = kwin_desktop_program(desktop, KOVA_PATH, "kova", true);
    bench->kova_undeclared = kwin_desktop_program(desktop, KOVA_PATH, "kova-undeclared", false);
    std::vector<std::string> argv = {
        kwin_desktop_program(desktop, KOVA_TEST_WL_PATH, "kova-test-wl", false), "kova-bench"};
    for (int i = 0; i < count - 2; i++)
        argv.push_back("Window " + std::to_string(i));
    argv.push_back(PAIR_TITLES[0]);
    argv.push_back(PAIR_TITLES[1]);
    environment_with(&bench->env, kwin_session_variables(desktop),
                     {"DISPLAY", "WINDOWID", "SWAYSOCK", "I3SOCK", "WAYLAND_SOCKET"});
    return !bench->kova.empty() && !bench->kova_undeclared.empty() &&
        session_program_start(&bench->windows, argv, kwin_session_variables(desktop)) &&
        session_program_await(&bench->windows, "ready", MAKE_TIMEOUT_MS);
}

void stop(Bench* bench)
{
    session_program_stop(&bench->windows);
    kwin_desktop_stop(&bench->desktop);
}

// One timed run; false when kova did not answer as it should.
bool run_once(Bench* bench, Program program, int turn, std::vector<double>* ms)
{
    std::vector<std::string> argv;
    int expected = 0;
    switch (program) {
    case FLOOR: argv = {"/bin/true"}; break;
    case CHECK_NATIVE: argv = {bench->kova, "*never*", "/r"}; expected = 2; break;
    case CHECK_SCRIPT: argv = {bench->kova_undeclared, "*never*", "/r"}; expected = 2; break;
    case SWITCH_NATIVE: argv = {bench->kova, PAIR_TITLES[turn % 2]}; break;
    case SWITCH_SCRIPT: argv = {bench->kova_undeclared, PAIR_TITLES[turn % 2]}; break;
    case PROGRAMS: return false;
    }
    std::vector<std::string> words = as_session_user(argv);
    std::vector<const char*> pointers;
    for (const std::string& word : words)
        pointers.push_back(word.c_str());
    pointers.push_back(nullptr);
    Timed timed = run_timed(pointers.data(), bench->env, RUN_TIMEOUT_MS);
    ms->push_back(timed.ms);
    return timed.exit_code == expected;
}

}  // namespace

int main()
{
    catch_stop_signals();
    int status = 0;
    for (int count : WINDOW_COUNTS) {
        Bench bench;
        if (!start(&bench, count)) {
            fprintf(stderr, "kova_kwin_bench: KWin with %d windows did not start\n", count);
            stop(&bench);
            return 1;
        }
        std::vector<double> ms[PROGRAMS];
        int failures[PROGRAMS] = {};
        for (int run = 0; run < RUNS && !stop_signal; run++)
            for (int p = 0; p < PROGRAMS; p++)
                failures[p] += !run_once(&bench, Program(p), run, &ms[p]);
        stop(&bench);
        if (stop_signal)
            return 1;
        double floor = percentile(ms[FLOOR], 0.5);
        printf("%d windows, %d runs each: median ms (p90), and the median above the floor\n",
               count, RUNS);
        for (int p = 0; p < PROGRAMS; p++) {
            printf("  %-26s %7.2f (%7.2f)  %+7.2f", PROGRAM_NAMES[p], percentile(ms[p], 0.5),
                   percentile(ms[p], 0.9), percentile(ms[p], 0.5) - floor);
            if (failures[p])
                printf("  %d runs answered wrongly", failures[p]);
            printf("\n");
            status |= failures[p] != 0;
        }
    }
    return status;
}
