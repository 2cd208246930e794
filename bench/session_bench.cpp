// The session benches' shared steps, over the session programs of
// tests/support.
#include "bench/session_bench.h"

#include <unistd.h>

#include <cstdio>

#include "bench/bench_run.h"

// Runs the steps of a session bench: filler titles are built, a program opens the windows, and a
// sampling callback then runs in three modes. Proxies are driven by text, a number written to
// their input and a confirming line awaited, so each mode starts only after every proxy has
// confirmed its delay.
bool proxies_delay(SessionProgram* proxies, int count, int delay_us, int timeout_ms,
                   const char* bench)
{
    std::string line = std::to_string(delay_us);
    std::string ask = line + "\n";
    for (int i = 0; i < count; i++)
        if (write(proxies[i].input, ask.data(), ask.size()) != ssize_t(ask.size()) ||
            !session_program_await(&proxies[i], "delay " + line, timeout_ms)) {
            fprintf(stderr, "%s: a proxy did not take its delay\n", bench);
            return false;
        }
    return true;
}

std::vector<std::string> filler_titles(int windows)
{
    std::vector<std::string> titles;
    // The two windows left out are the pair: 5 gives "Window 0" to "Window 2", and 2 or fewer
    // gives no titles.
    for (int i = 0; i < windows - 2; i++)
        titles.push_back("Window " + std::to_string(i));
    return titles;
}

bool windows_made(SessionProgram* program, const std::string& test_wl,
                  const std::vector<std::string>& variables,
                  const std::vector<std::string>& titles, int timeout_ms,
                  const std::function<bool()>& listed)
{
    std::vector<std::string> argv = {test_wl, "kova-bench"};
    argv.insert(argv.end(), titles.begin(), titles.end());
    if (!session_program_start(program, argv, variables) ||
        !session_program_await(program, "ready", timeout_ms))
        return false;
    // The deadline starts afresh after "ready", so both waits together can take nearly twice
    // timeout_ms.
    for (double deadline = bench_now_ms() + timeout_ms; bench_now_ms() < deadline && !stop_signal;)
        if (listed())
            return true;
    return false;
}

bool sample_three_ways(SessionProgram* proxies, int count, int delay_us, int timeout_ms,
                       const char* bench, const std::function<void(Sampling)>& sample)
{
    sample(DIRECT);
    if (!proxies_delay(proxies, count, 0, timeout_ms, bench))
        return false;
    sample(UNDELAYED);
    if (!proxies_delay(proxies, count, delay_us, timeout_ms, bench))
        return false;
    sample(DELAYED);
    // The reset comes before the stop_signal test, so an interrupted sampling still asks the
    // proxies to return to 0.
    return proxies_delay(proxies, count, 0, timeout_ms, bench) && !stop_signal;
}
