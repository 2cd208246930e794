// KOVA2 called from several threads at once, as a multi-threaded REXX
// interpreter calls it: what the threads tests and the kova2-threads
// program share.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <rexxsaa.h>

struct Kova2Case {
    const char* pattern;
    const char* option;  // nullptr: none
    const char* answer;  // the one expected
};

// KOVA2's answer to one call, or "invalid call" when it refused the call.
std::string kova2_answer(RexxFunctionHandler* kova2, const Kova2Case& asked);

// Runs `threads` threads at once, each calling kova2 `calls` times, call i
// of thread t being cases[(t + i) % count]. Returns every wrong answer as
// "thread T: PATTERN gave ANSWER", thread by thread.
std::vector<std::string> kova2_calls_at_once(RexxFunctionHandler* kova2,
                                             const Kova2Case* cases, size_t count,
                                             int threads, int calls);
