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
#include <thread>
#include <vector>

#include <rexxsaa.h>

#include "tests/support/tsan_libsystemd.h"

#include "tests/support/gnome_test_desktop.h"

namespace {

constexpr int START_MS = 20000;
const char* const TITLES[] = {"Mail - Inbox", "Mail - Drafts"};

int64_t now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The normal windows' titles and the focused one's, from the List.
bool look(std::vector<std::string>* titles, std::string* focused)
{
    titles->clear();
    focused->clear();
    std::vector<ListedWindow> windows;
    if (!gnome_list(&windows))
        return false;
    for (const ListedWindow& window : windows) {
        if (window.type != "normal")
            continue;
        titles->push_back(window.title);
        if (window.focused)
            *focused = window.title;
    }
    return true;
}

class GnomeKova2Threads : public testing::Test {
protected:
    static inline GnomeDesktop desktop{};
    static inline SessionProgram windows{};
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = gnome_desktop_start(&desktop, KOVA_GNOME_EXTENSIONS_DIR) && make_windows();
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&windows);
        gnome_desktop_stop(&desktop);
    }

    static bool make_windows()
    {
        for (const char* name : {"WINDOWID", "SWAYSOCK", "I3SOCK", "WAYLAND_SOCKET"})
            unsetenv(name);
        setenv("XDG_RUNTIME_DIR", desktop.runtime_dir.c_str(), 1);
        setenv("WAYLAND_DISPLAY", desktop.wayland_display.c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", desktop.bus_address.c_str(), 1);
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
        std::vector<std::string> titles;
        std::string focused;
        for (int64_t deadline = now_ms() + START_MS; now_ms() < deadline;)
            if (look(&titles, &focused) && titles.size() == 2)
                return true;
        return false;
    }
};

std::string call(RexxFunctionHandler* kova2, const char* pattern, const char* option)
{
    RXSTRING arguments[2] = {{strlen(pattern), const_cast<char*>(pattern)},
                             {option ? strlen(option) : 0, const_cast<char*>(option)}};
    char buffer[256];
    RXSTRING result{sizeof buffer, buffer};
    if (kova2("KOVA2", option ? 2 : 1, arguments, "", &result) != 0)
        return "invalid call";
    return std::string(result.strptr, result.strlength);
}

TEST_F(GnomeKova2Threads, ConcurrentCallsEachGetTheirOwnAnswer)
{
    ASSERT_TRUE(started) << "GNOME Shell with the test's windows did not start";
    void* library = dlopen(KOVA2_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto* kova2 = reinterpret_cast<RexxFunctionHandler*>(dlsym(library, "KOVA2"));
    ASSERT_NE(kova2, nullptr);

    constexpr int THREADS = 8;
    constexpr int CALLS = 12;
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
    std::vector<std::string> titles;
    std::string focused;
    EXPECT_TRUE(look(&titles, &focused));
    EXPECT_EQ(focused, TITLES[1]);
    EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
