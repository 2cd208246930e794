// kova_bench: what one request costs. Prints the matcher's time per title,
// and on a private Xvfb desktop with openbox the time of one Window List
// copy and of one whole check-only run of kova, for several window counts.
// The copy pipelines its per-window requests, so its time should grow far
// more slowly than the number of windows.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "match/wildcard_match.h"
#include "platform/switch_list.h"
#include "tests/support/run_program.h"
#include "tests/support/x_test_desktop.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds_since(Clock::time_point start, int repeats)
{
    std::chrono::duration<double, std::micro> spent = Clock::now() - start;
    return spent.count() / repeats;
}

void bench_matcher()
{
    const char* const titles[] = {"MAIL - INBOX (3 UNREAD) - THUNDERBIRD",
                                  "EDITOR - NOTES.TXT", "   TERMINAL   ",
                                  "MUSIC PLAYER - PAUSED"};
    const char* const patterns[] = {"MAIL*", "*NOTES*", "TERM?NAL", "*A*B*C*D"};
    constexpr int repeats = 1000000;
    for (const char* pattern : patterns) {
        int matches = 0;
        Clock::time_point start = Clock::now();
        for (int i = 0; i < repeats; i++) {
            const char* title = titles[i % 4];
            matches += wildcard_match(pattern, uint32_t(strlen(pattern)), title,
                                      uint32_t(strlen(title)), "?", "*") == 0;
        }
        printf("wildcard_match %-10s %8.1f ns per title (%d matches)\n", pattern,
               microseconds_since(start, repeats) * 1000, matches);
    }
}

void bench_desktop(int window_count)
{
    constexpr int repeats = 50;
    std::vector<unsigned char> block(4 + 100 * size_t(window_count) + 400);
    uint32_t filled = 0;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < repeats; i++)
        filled = WinQuerySwitchList(NULLHANDLE,
                                    reinterpret_cast<SWBLOCK*>(block.data()),
                                    uint32_t(block.size()));
    double copy = microseconds_since(start, repeats);

    start = Clock::now();
    for (int i = 0; i < repeats / 5; i++)
        run_program({KOVA_PATH, "*never*", "/r"});
    double whole = microseconds_since(start, repeats / 5);
    printf("%4d windows: Window List copy %7.0f us (%u entries), kova /r %7.0f us\n",
           window_count, copy, filled, whole);
}

}  // namespace

int main()
{
    bench_matcher();

    TestDesktop desktop;
    if (!test_desktop_start(&desktop, OPENBOX)) {
        fputs("kova_bench: could not start Xvfb with openbox\n", stderr);
        return 1;
    }
    XClient x;
    if (!x_client_open(&x))
        return 1;
    int made = 0;
    for (int target : {1, 10, 40, 100}) {
        while (made < target)
            x_window_create(&x, "Window " + std::to_string(made++));
        bench_desktop(made);
    }
    x_client_close(&x);
    test_desktop_stop(&desktop);
    return 0;
}
