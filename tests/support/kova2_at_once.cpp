// KOVA2 from threads at once: each thread keeps its own wrong answers, read
// only after every thread was joined.
#include "tests/support/kova2_at_once.h"

#include <cstring>
#include <thread>

std::string kova2_answer(RexxFunctionHandler* kova2, const Kova2Case& asked)
{
    // Without an option the length must be 0 before strlen is reached, since strlen cannot take a
    // null pointer.
    RXSTRING arguments[2] = {
        {strlen(asked.pattern), const_cast<char*>(asked.pattern)},
        {asked.option ? strlen(asked.option) : 0, const_cast<char*>(asked.option)}};
    char buffer[256];
    RXSTRING result{sizeof buffer, buffer};
    // The argument count decides whether the second entry is part of the call, so an absent option
    // is left out rather than passed as empty.
    if (kova2("KOVA2", asked.option ? 2 : 1, arguments, "", &result) != 0)
        return "invalid call";
    return std::string(result.strptr, result.strlength);
}

std::vector<std::string> kova2_calls_at_once(RexxFunctionHandler* kova2,
                                             const Kova2Case* cases, size_t count,
                                             int threads, int calls)
{
    // Sized before any thread starts, so the outer vector never moves and each thread appends to
    // its own element without a lock.
    std::vector<std::vector<std::string>> wrong(static_cast<size_t>(threads));
    std::vector<std::thread> running;
    for (int t = 0; t < threads; t++)
        running.emplace_back([&, t] {
            for (int i = 0; i < calls; i++) {
                // Threads start on different cases: with 3 cases, call 2 of thread 2 takes case 4
                // % 3 = 1. count must not be 0.
                const Kova2Case& asked = cases[size_t(t + i) % count];
                std::string answer = kova2_answer(kova2, asked);
                if (answer != asked.answer)
                    wrong[size_t(t)].push_back("thread " + std::to_string(t) + ": " +
                                               asked.pattern + " gave " + answer);
            }
        });
    std::vector<std::string> all;
    for (int t = 0; t < threads; t++) {
        // The join must come before the read, as it makes the thread's writes visible here.
        running[size_t(t)].join();
        all.insert(all.end(), wrong[size_t(t)].begin(), wrong[size_t(t)].end());
    }
    return all;
}
