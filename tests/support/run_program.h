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
    long max_rss_kib;    // its peak resident memory, as wait4 tells it
};

ProgramRun run_program(const std::vector<std::string>& argv);

// The same, but the program is killed (SIGKILL, by its pid) once
// timeout_ms have passed; what it wrote up to then is kept.
ProgramRun run_program_for(const std::vector<std::string>& argv, int timeout_ms);

// Copies the program at path into folder as name, made runnable by
// anyone, with the copies of the libraries it finds through its RUNPATH
// (libkova-cli.so and the backend modules, libkova-NAME.so): as it is
// built, they lie beside it, and so beside the copy in folder; as it is
// installed, under lib/MULTIARCH/kova/ beside its bin/, and so the copy is
// folder/bin/name with folder/lib/MULTIARCH/kova/ (for an installed
// libkova2.so, in kova/ beside it, and so in folder/kova/). A file that exists
// already is kept (a copy that runs cannot be written again). The copy's
// path, and in libraries the folder of its libraries; "" on failure.
std::string copy_program_into(const std::string& path, const std::string& folder,
                              const std::string& name, std::string* libraries = nullptr);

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
