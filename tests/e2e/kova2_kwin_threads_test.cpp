// libkova2.so called from several threads at once on a headless KWin, as
// the session's user (kova2-threads): each call takes the KDE script route
// with a bus connection, an exported object and a script of its own, so
// each gets its own answer. scripts/test runs it under ThreadSanitizer
// too. The focus is read back from outside by kova-test-plasma.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kwin_test_desktop.h"
#include "tests/support/now_ms.h"

namespace {

constexpr int START_MS = 20000;

// The titles kova-test-plasma lists, and the active one.
bool look(const std::string& plasma, std::vector<std::string>* titles, std::string* active)
{
    ProgramRun run = run_as_session_user({plasma}, 10000);
    titles->clear();
    active->clear();
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3)
            return false;
        titles->push_back(line.substr(3));
        if (line[0] == 'A')
            *active = line.substr(3);
    }
    return run.exit_code == 0;
}

TEST(Kova2KwinThreads, ConcurrentCallsEachGetTheirOwnAnswer)
{
    KwinDesktop desktop;
    ASSERT_TRUE(kwin_desktop_start(&desktop));
    use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
    std::string plasma =
        kwin_desktop_program(desktop, KOVA_TEST_PLASMA_PATH, "kova-test-plasma", true);
    std::string threads = kwin_desktop_program(desktop, KOVA2_THREADS_PATH, "kova2-threads", false);
    std::string library = kwin_desktop_program(desktop, KOVA2_PATH, "libkova2.so", false);
    SessionProgram windows;
    ASSERT_TRUE(session_program_start(
        &windows,
        {kwin_desktop_program(desktop, KOVA_TEST_WL_PATH, "kova-test-wl", false), "kova-test",
         "Mail - Inbox", "Mail - Drafts", "Editor - notes.txt"},
        kwin_session_variables(desktop)));
    ASSERT_TRUE(session_program_await(&windows, "ready", START_MS));
    std::vector<std::string> titles;
    std::string active;
    bool listed = false;
    for (int64_t deadline = now_ms() + START_MS; !listed && now_ms() < deadline;)
        listed = look(plasma, &titles, &active) && titles.size() == 3;
    ASSERT_TRUE(listed);

    ProgramRun run = run_as_session_user(
        {threads, library, "8", "20", "*drafts", "/r", "READY:", "news*", "-", "ERROR:",
         "mail - d*", "-", "FOCUS:"},
        60000);
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_TRUE(look(plasma, &titles, &active));
    EXPECT_EQ(active, "Mail - Drafts");
    // Every request's script went, and its file.
    EXPECT_EQ(kwin_script_files(desktop), std::vector<std::string>{});
    EXPECT_EQ(kwin_scripts_await_unloaded(&desktop, 8000), std::vector<std::string>{});

    session_program_stop(&windows);
    kwin_desktop_stop(&desktop);
}

}  // namespace
