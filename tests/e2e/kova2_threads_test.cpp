// libkova2.so loaded with dlopen, as an interpreter does, and called from
// several threads at once on the test desktop, reached locally and over
// loopback TCP with a cookie: calls share nothing, so each gets its own
// answer. scripts/test runs it under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <thread>
#include <vector>

#include <rexxsaa.h>

#include "tests/e2e/desktop_test.h"

// Each display is a suite of its own, so each has a desktop of its own. The
// types are named outside any namespace for the test names ctest shows.
struct LocalDisplay {
    static constexpr DesktopDisplay kind = DISPLAY_LOCAL;
};
struct LoopbackTcpDisplay {
    static constexpr DesktopDisplay kind = DISPLAY_LOOPBACK_TCP;
};

namespace {

template <class Display>
class Kova2Threads : public DesktopTest {
public:
    static void SetUpTestSuite() { started = start_desktop(Display::kind); }
};

using Displays = testing::Types<LocalDisplay, LoopbackTcpDisplay>;
TYPED_TEST_SUITE(Kova2Threads, Displays);

std::string call(RexxFunctionHandler* kova2, const char* pattern,
                 const char* option)
{
    RXSTRING arguments[2] = {{strlen(pattern), const_cast<char*>(pattern)},
                             {option ? strlen(option) : 0,
                              const_cast<char*>(option)}};
    char buffer[256];
    RXSTRING result{sizeof buffer, buffer};
    if (kova2("KOVA2", option ? 2 : 1, arguments, "", &result) != 0)
        return "invalid call";
    return std::string(result.strptr, result.strlength);
}

TYPED_TEST(Kova2Threads, ConcurrentCallsEachGetTheirOwnAnswer)
{
    void* library = dlopen(KOVA2_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto* kova2 = reinterpret_cast<RexxFunctionHandler*>(dlsym(library, "KOVA2"));
    ASSERT_NE(kova2, nullptr);
    for (const char* hidden : {"focus_first_match", "_Z17focus_first_matchPKcjb",
                               "WinQuerySwitchList", "_Z18WinQuerySwitchListjP7SWBLOCKj"})
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;

    constexpr int THREADS = 8;
    constexpr int CALLS = 30;
    std::vector<std::string> wrong[THREADS];
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; t++) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < CALLS; i++) {
                struct {
                    const char* pattern;
                    const char* option;
                    const char* expected;
                } asked[] = {{"*drafts", "/r", "READY:"},
                             {"news*", nullptr, "ERROR:"},
                             {"mail - d*", nullptr, "FOCUS:"}};
                auto& one = asked[(t + i) % 3];
                std::string answer = call(kova2, one.pattern, one.option);
                if (answer != one.expected)
                    wrong[t].push_back(std::string(one.pattern) + " gave " + answer);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; t++)
        EXPECT_TRUE(wrong[t].empty()) << "thread " << t << ": " << wrong[t][0];
    EXPECT_EQ(x_settled_active_window(&this->x), this->mail_drafts);
    EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
