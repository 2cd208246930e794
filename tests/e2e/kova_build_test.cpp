// Configuring and building kova as a user does on a desktop: nothing the
// build starts outlives it, with a display named and no session bus (where
// D-Bus would autolaunch a bus of the user's for any program that asks for
// one) or with neither, and the build's own output holds no warning of
// CMake's (dev and deprecation ones shown), a compiler's or a generator's. This test adopts whatever the build leaves, so anything left
// running shows.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/x_test_desktop.h"

namespace {

constexpr int CONFIGURE_LIMIT_MS = 120000;

struct Session {
    const char* what;
    bool display;  // DISPLAY names the test's Xvfb; else it is unset
};

const Session SESSIONS[] = {
    {"a display and no session bus", true},
    {"neither a display nor a bus", false},
};

// How a warning starts: CMake's own, its dev ones ("CMake Warning (dev)")
// included; its deprecation ones; a compiler's or a generator's.
const char* const WARNING_MARKS[] = {"CMake Warning", "CMake Deprecation Warning", "warning:"};

// The first line of text that holds a warning, "" when none does.
std::string warning_line(const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        for (const char* mark : WARNING_MARKS)
            if (line.find(mark) != std::string::npos)
                return line;
        start = end + 1;
    }
    return "";
}

TEST(Build, LeavesNoProcessAndPrintsNoWarning)
{
    TestDesktop desktop{};
    ASSERT_TRUE(test_desktop_start(&desktop, OPENBOX)) << "Xvfb with openbox did not start";
    ASSERT_TRUE(adopt_orphans());
    const std::vector<pid_t> known = {desktop.xvfb, desktop.window_manager};
    const std::string display = desktop.display;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");

    for (const Session& session : SESSIONS) {
        if (session.display)
            setenv("DISPLAY", display.c_str(), 1);
        else
            unsetenv("DISPLAY");
        char pattern[] = "/tmp/kova-build-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const std::string tree = pattern;
        ProgramRun configure = run_program_for(
            {"cmake", "-Wdev", "-Wdeprecated", "-S", KOVA_SOURCE_DIR, "-B", tree, "-DKOVA_TESTS=OFF"},
            CONFIGURE_LIMIT_MS);
        EXPECT_EQ(configure.exit_code, 0) << session.what << ":\n" << configure.out << configure.err;
        // The protocols' code: wayland-scanner warns about some of Debian's XML.
        ProgramRun build = run_program_for({"cmake", "--build", tree, "--target",
                                            "kova_wlr_protocol", "kova_kde_protocol"},
                                           CONFIGURE_LIMIT_MS);
        EXPECT_EQ(build.exit_code, 0) << session.what << ":\n" << build.out << build.err;
        for (const ProgramRun* run : {&configure, &build})
            EXPECT_EQ(warning_line(run->out + run->err), "")
                << session.what << ": a warning on the terminal:\n" << run->out << run->err;
        std::vector<pid_t> left = stop_strays(known);
        EXPECT_TRUE(left.empty()) << session.what << ": the build left " << left.size()
                                  << " process(es) running, such as " << left[0];
        std::filesystem::remove_all(tree);
    }
    test_desktop_stop(&desktop);
}

}  // namespace
