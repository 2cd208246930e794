// libkova2.so loaded with dlopen, as an interpreter does, and called from
// several threads at once on a headless GNOME Shell: each call has a
// session bus connection of its own and gets its own answer. The windows
// are X clients on the shell's Xwayland, so that the ThreadSanitizer tree
// (scripts/test) runs it too; what kova did is read back through the
// extension's List by gdbus.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/gnome_test_desktop.h"
#include "tests/support/kova2_at_once.h"
#include "tests/support/now_ms.h"
#include "tests/support/tsan_suppressions.h"

namespace {

constexpr int START_MS = 20000;
const char* const TITLES[] = {"Mail - Inbox", "Mail - Drafts"};

class GnomeKova2Threads : public testing::Test {
protected:
    static inline GnomeDesktop desktop{};
    static inline SessionProgram windows{};
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = gnome_desktop_start(&desktop) &&
            desktop.kova_state == GNOME_EXTENSION_ENABLED && make_windows();
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&windows);
        gnome_desktop_stop(&desktop);
    }

    static bool make_windows()
    {
        use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
        setenv("DISPLAY", desktop.x_display.c_str(), 1);
        setenv("XAUTHORITY", desktop.x_authority.c_str(), 1);
        std::vector<std::string> variables = gnome_session_variables(desktop);
        variables.push_back("DISPLAY=" + desktop.x_display);
        variables.push_back("XAUTHORITY=" + desktop.x_authority);
        if (desktop.x_display.empty() ||
            !session_program_start(&windows,
                                   {gnome_desktop_file(desktop, KOVA_TEST_X_PATH), "windows",
                                    TITLES[0], TITLES[1]},
                                   variables) ||
            !session_program_await(&windows, "ready", START_MS))
            return false;
        GnomeSeen seen;
        for (int64_t deadline = now_ms() + START_MS; now_ms() < deadline;)
            if (gnome_look(&seen) && seen.titles.size() == 2)
                return true;
        return false;
    }
};

const Kova2Case ASKED[] = {{"*drafts", "/r", "READY:"},
                           {"news*", nullptr, "ERROR:"},
                           {"mail - d*", nullptr, "FOCUS:"}};

TEST_F(GnomeKova2Threads, ConcurrentCallsEachGetTheirOwnAnswer)
{
    ASSERT_TRUE(started) << "GNOME Shell with the test's windows did not start";
    void* library = dlopen(KOVA2_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto* kova2 = reinterpret_cast<RexxFunctionHandler*>(dlsym(library, "KOVA2"));
    ASSERT_NE(kova2, nullptr);

    std::vector<std::string> wrong = kova2_calls_at_once(
        kova2, ASKED, sizeof ASKED / sizeof ASKED[0], /*threads=*/8, /*calls=*/12);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong answers, the first: " << wrong[0];
    GnomeSeen seen;
    EXPECT_TRUE(gnome_look(&seen));
    EXPECT_EQ(seen.focused, TITLES[1]);
    EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
