// Runs a program to its end and collects what it wrote.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct ProgramRun {
    int exit_code;  // -1 when it did not exit normally
    std::string out;
    std::string err;
    int64_t elapsed_ms;  // from the start to the exit
    bool stopped;        // it outlived its time and was killed
};

ProgramRun run_program(const std::vector<std::string>& argv);

// The same, but the program is killed (SIGKILL, by its pid) once
// timeout_ms have passed; what it wrote up to then is kept.
ProgramRun run_program_for(const std::vector<std::string>& argv, int timeout_ms);

// Copies the program at path to copy, made runnable by anyone, unless copy
// exists already (a copy that runs cannot be written again). kova, as it
// is built, finds its libraries beside itself (libkova-cli.so and the
// backend modules, libkova-NAME.so): a copy of a program with such
// libraries beside it gets copies of them. False on failure.
bool copy_program(const std::string& path, const std::string& copy);

// Sends SIGCONT to a process stopped with SIGSTOP when it goes out of
// scope, on every way out.
struct Resume {
    pid_t pid;
    ~Resume();
};

// Makes this process a child subreaper: what a program it started leaves
// behind becomes its child instead of init's.
bool adopt_orphans();

// The children of this process other than known_children, once their own
// parent, a program run above, has exited. Those that have exited are
// reaped; the pids of those still running are returned, after each was
// killed and reaped.
std::vector<pid_t> stop_strays(const std::vector<pid_t>& known_children);
