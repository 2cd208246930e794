// libkova2.so loaded with dlopen, as an interpreter does, and called from
// several threads at once on the test desktop, reached locally and over
// loopback TCP with a cookie: calls share nothing, so each gets its own
// answer. scripts/test runs it under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "tests/e2e/desktop_test.h"
#include "tests/support/kova2_at_once.h"
#include "tests/support/tsan_suppressions.h"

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

const Kova2Case ASKED[] = {{"*drafts", "/r", "READY:"},
                           {"news*", nullptr, "ERROR:"},
                           {"mail - d*", nullptr, "FOCUS:"}};

TYPED_TEST(Kova2Threads, ConcurrentCallsEachGetTheirOwnAnswer)
{
    void* library = dlopen(KOVA2_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto* kova2 = reinterpret_cast<RexxFunctionHandler*>(dlsym(library, "KOVA2"));
    ASSERT_NE(kova2, nullptr);
    for (const char* hidden : {"focus_first_match", "_Z17focus_first_matchPKcjb",
                               "WinQuerySwitchList", "_Z18WinQuerySwitchListjP7SWBLOCKj"})
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;

    std::vector<std::string> wrong = kova2_calls_at_once(
        kova2, ASKED, sizeof ASKED / sizeof ASKED[0], /*threads=*/8, /*calls=*/30);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong answers, the first: " << wrong[0];
    EXPECT_EQ(x_settled_active_window(&this->x), this->mail_drafts);
    EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
