// A program that the test talks to while it runs: its standard input is
// a pipe the test holds, and what it writes (both streams) is read back
// as it comes, so that the test can look at it from outside (/proc) while
// it waits, then end it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct HeldProgram {
    pid_t pid = -1;
    int in = -1;   // the program's standard input, written by the test
    int out = -1;  // its standard output and error, read by the test
    std::string said;
};

// Starts argv (found on the PATH). prepare, when given, runs in the child
// before the program is started; a reason it returns ("" for none) is
// written for the test to read, and the child ends with 127 instead.
bool held_program_start(HeldProgram* program, const std::vector<std::string>& argv,
                        const char* (*prepare)(const void*) = nullptr,
                        const void* data = nullptr);

// Reads what the program writes until said holds text, until timeout_ms
// have passed, or until it ends; whether it holds text.
bool held_program_wait_for(HeldProgram* program, const std::string& text, int timeout_ms);

// Reads what it has written so far, without waiting for more.
void held_program_take(HeldProgram* program);

// Closes its standard input and waits timeout_ms for it to end, then kills
// it (SIGKILL, by its pid); reads the rest of what it wrote. Its exit code,
// -1 when it did not exit by itself.
int held_program_end(HeldProgram* program, int timeout_ms);

// The threads of process pid, from /proc/PID/task; -1 when it is gone.
int thread_count(pid_t pid);
