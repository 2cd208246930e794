// bench_run: what the benchmarks share: the stop signals, the clock, a
// program's environment, one timed and bounded run of a program, and the
// percentiles of the times.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

// The signal that asked the run to stop; 0 while none did.
extern volatile sig_atomic_t stop_signal;

// SIGINT, SIGTERM, SIGHUP and SIGPIPE (a reader of the output that went
// away) set stop_signal, so that the run ends at its next step through the
// same clean-up as every other path; no SA_RESTART, so that waits return
// early. Programs started get the default actions back.
void catch_stop_signals();

// CLOCK_MONOTONIC in milliseconds, to the nanosecond. Named apart from
// the tests' now_ms (whole milliseconds), which the test desktops that
// the benchmarks start call: one name for both let the linker bind their
// calls to this one.
double bench_now_ms();

// A program's environment: this process's own, with some variables
// replaced or dropped. pointers is envp for posix_spawn.
struct Environment {
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

// This process's environment without the variables named in drop, and
// with each NAME=value of set in place of its own NAME.
void environment_with(Environment* env, const std::vector<std::string>& set,
                      const std::vector<std::string>& drop);

struct Timed {
    int exit_code;  // -1: not started, killed, or timed out
    double ms;      // from posix_spawn to its reaping
};

// Runs argv[0] (a path) with env and every stream on /dev/null, as a shell
// would run kova, and waits at most timeout_ms for it (less once a stop
// signal came); then SIGKILL.
Timed run_timed(const char* const* argv, const Environment& env, int timeout_ms);

// The same as the user uid and group gid with no supplementary groups (a
// desktop that admits only its session's user), from a fork; a caller that
// is not root runs it as itself, the session's user. The time includes the
// fork.
Timed run_timed_as(const char* const* argv, const Environment& env, uid_t uid,
                   gid_t gid, int timeout_ms);

// The value below which `fraction` of the values lie, interpolated; 0 for
// none.
double percentile(std::vector<double> values, double fraction);

// The microseconds that one fresh process of timer (kova_dlopen_time) took
// to load library, with RTLD_LAZY when lazy, else RTLD_NOW; 0 when it did
// not load.
double dlopen_once_us(const char* timer, const char* library, bool lazy);
