// The benchmarks' shared runner: a program timed from its spawn to its
// reaping, waited for on a pidfd with a deadline.
#include "bench/bench_run.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

// The process's own variable table: environment_with filters it, and dlopen_once_us hands it on as
// it stands.
extern char** environ;

// The handler writes this between any two instructions, hence volatile sig_atomic_t. Nothing here
// sets it back to 0, so once a stop is asked for, later waits end at once too.
volatile sig_atomic_t stop_signal = 0;

namespace {

void note_stop(int signal_number)
{
    stop_signal = signal_number;
}

// NAME= of a NAME=value word, or the whole of a bare name.
std::string name_of(const std::string& word)
{
    return word.substr(0, word.find('='));
}

}  // namespace

void catch_stop_signals()
{
    struct sigaction action{};
    action.sa_handler = note_stop;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(signal_number, &action, nullptr);
}

double bench_now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void environment_with(Environment* env, const std::vector<std::string>& set,
                      const std::vector<std::string>& drop)
{
    std::vector<std::string> gone = drop;
    // Names being set are dropped from the inherited entries as well, or the child would get two
    // entries for one name.
    for (const std::string& word : set)
        gone.push_back(name_of(word));
    env->strings.clear();
    env->pointers.clear();
    for (char** entry = environ; *entry; entry++)
        if (std::find(gone.begin(), gone.end(), name_of(*entry)) == gone.end())
            env->strings.push_back(*entry);
    env->strings.insert(env->strings.end(), set.begin(), set.end());
    // Pointers are taken only once strings is complete: a later push_back could move the entries
    // and leave earlier pointers dangling. For the same reason, strings must not change while
    // pointers is in use.
    for (std::string& entry : env->strings)
        env->pointers.push_back(entry.data());
    env->pointers.push_back(nullptr);
}

namespace {

// Waits for the child spawned at start; see run_timed.
Timed reap_timed(pid_t pid, double start, int timeout_ms)
{
    Timed timed{-1, 0};
    // The child stays a zombie until reaped, so its pidfd cannot be another's.
    int exited = int(syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    double deadline = start + timeout_ms;
    // A signal makes poll return -1, so ended stays false and the loop tests stop_signal again.
    // Without a pidfd the loop is skipped and the child is killed at once.
    while (exited >= 0 && !ended && !stop_signal && bench_now_ms() < deadline) {
        pollfd readable{exited, POLLIN, 0};
        // The cast cuts off the fraction, so 1 is added: with 0.4 ms left poll waits 1 ms, where 0
        // would make the loop spin.
        ended = poll(&readable, 1, int(deadline - bench_now_ms()) + 1) > 0;
    }
    if (exited >= 0)
        close(exited);
    if (!ended)
        kill(pid, SIGKILL);
    int status = 0;
    bool reaped = waitpid(pid, &status, 0) == pid;
    timed.ms = bench_now_ms() - start;
    // A child killed by a signal keeps the -1.
    if (ended && reaped && WIFEXITED(status))
        timed.exit_code = WEXITSTATUS(status);
    return timed;
}

}  // namespace

Timed run_timed(const char* const* argv, const Environment& env, int timeout_ms)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double start = bench_now_ms();
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so success is 0.
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr,
                              const_cast<char* const*>(argv), env.pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return {-1, 0};
    return reap_timed(pid, start, timeout_ms);
}

Timed run_timed_as(const char* const* argv, const Environment& env, uid_t uid,
                   gid_t gid, int timeout_ms)
{
    int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd < 0)
        return {-1, 0};
    double start = bench_now_ms();
    pid_t pid = fork();
    // Groups go first and the user last, since giving up root also gives up the right to change
    // groups. A failed set-up or exec shows as exit code 127, not as -1.
    if (pid == 0) {
        // Only async-signal-safe calls until the exec.
        // Only root changes its user; any other runs as itself.
        if (dup2(null_fd, 0) < 0 || dup2(null_fd, 1) < 0 || dup2(null_fd, 2) < 0 ||
            (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
                                setresuid(uid, uid, uid) != 0)))
            _exit(127);
        execve(argv[0], const_cast<char* const*>(argv), env.pointers.data());
        _exit(127);
    }
    close(null_fd);
    if (pid < 0)
        return {-1, 0};
    return reap_timed(pid, start, timeout_ms);
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    double at = fraction * double(values.size() - 1);
    size_t below = size_t(at);
    // The last value has no upper neighbour: fraction 1, or a single value.
    if (below + 1 >= values.size())
        return values.back();
    return values[below] + (at - double(below)) * (values[below + 1] - values[below]);
}

double dlopen_once_us(const char* timer, const char* library, bool lazy)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Without lazy the list ends at the first null, so the timer sees just the library.
    const char* const argv[] = {timer, library, lazy ? "lazy" : nullptr, nullptr};
    pid_t pid = 0;
    bool spawned = posix_spawn(&pid, timer, &actions, nullptr, const_cast<char* const*>(argv),
                               environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // With this end still open, the read below would never see end of file from a child that wrote
    // nothing.
    close(out[1]);
    char text[64] = {};
    ssize_t got = spawned ? read(out[0], text, sizeof text - 1) : -1;
    close(out[0]);
    int status = 0;
    // The timer prints a time even when the load failed, so its exit status decides, not the text.
    if (!spawned || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || got <= 0)
        return 0;
    return atof(text);
}
