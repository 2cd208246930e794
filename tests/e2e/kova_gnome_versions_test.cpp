// kova's extension and the release of GNOME Shell it runs on. The variant
// installed lists the running shell's major version, so the shell enables
// it; and on a shell newer than an extension's list (its metadata lists
// only the release before), which the shell then refuses as out of date,
// kova answers ERROR within its 3 s and never FOCUS, until the user turns
// the shell's version check off. What the shell says of the extension is
// read from outside: org.gnome.Shell.Extensions and `gnome-extensions
// info`, as a user would ask it.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/gnome_test_desktop.h"
#include "tests/support/kova_list_output.h"
#include "tests/support/now_ms.h"

namespace {

constexpr int WAIT_MS = 5000;
constexpr int START_MS = 20000;
constexpr int SETTLE_STEP_MS = 500;

std::string installed_metadata(const GnomeDesktop& desktop)
{
    std::ifstream file(desktop.directory +
                       "/.local/share/gnome-shell/extensions/kova@kova.invalid/metadata.json");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The words of the metadata's shell-version list.
std::vector<std::string> listed_versions(const std::string& metadata)
{
    std::smatch list;
    std::vector<std::string> versions;
    if (!std::regex_search(metadata, list, std::regex("\"shell-version\": *\\[([^\\]]*)\\]")))
        return versions;
    std::string words = list[1];
    static const std::regex WORD("\"([^\"]*)\"");
    for (std::sregex_iterator at(words.begin(), words.end(), WORD), end; at != end; ++at)
        versions.push_back((*at)[1]);
    return versions;
}

// gnome-extensions info kova@kova.invalid as the session's user. The
// tool asks the service org.gnome.Shell.Extensions, which asks the shell;
// a session's bus starts that service when it is called, the test's bus
// starts nothing, so it is started here as its D-Bus service file says,
// and stopped again. "" when the service did not come.
std::string extension_info(const GnomeDesktop& desktop)
{
    std::ifstream service("/usr/share/dbus-1/services/org.gnome.Shell.Extensions.service");
    std::vector<std::string> exec;
    for (std::string line; std::getline(service, line);) {
        if (line.rfind("Exec=", 0) != 0)
            continue;
        std::stringstream words(line.substr(5));
        for (std::string word; words >> word;)
            exec.push_back(word);
    }
    std::vector<std::string> env = {"env"};
    for (const std::string& variable : gnome_session_variables(desktop))
        env.push_back(variable);
    SessionProgram extensions;
    if (exec.empty() ||
        !session_program_start(&extensions, exec, gnome_session_variables(desktop)))
        return "";
    std::vector<std::string> wait = env, info = env;
    wait.insert(wait.end(), {"gdbus", "wait", "--session", "--timeout", "10",
                             "org.gnome.Shell.Extensions"});
    info.insert(info.end(), {"gnome-extensions", "info", "kova@kova.invalid"});
    ProgramRun run{};
    if (run_as_session_user(wait, 2 * WAIT_MS).exit_code == 0)
        run = run_as_session_user(info, WAIT_MS);
    kill(extensions.pid, SIGTERM);
    session_program_stop(&extensions);
    return run.out + run.err;
}

class GnomeExtensionRelease : public testing::Test {
protected:
    static inline GnomeDesktop desktop{};
    static inline bool started = false;

    static void SetUpTestSuite() { started = gnome_desktop_start(&desktop); }
    static void TearDownTestSuite() { gnome_desktop_stop(&desktop); }
};

// The check that keeps the metadata up with the releases the tests run on:
// a shell newer than the list would refuse the extension, quietly.
TEST_F(GnomeExtensionRelease, InstalledVariantListsTheRunningShell)
{
    ASSERT_TRUE(started);
    std::string major = gnome_shell_major(desktop.shell_version);
    ASSERT_NE(major, "") << "ShellVersion: \"" << desktop.shell_version << "\"";
    std::vector<std::string> versions = listed_versions(installed_metadata(desktop));
    std::string listed;
    for (const std::string& version : versions)
        listed += " " + version;
    EXPECT_NE(std::find(versions.begin(), versions.end(), major), versions.end())
        << "GNOME Shell " << desktop.shell_version << " is not in the shell-version list of "
        << "the installed extension:" << listed;
    EXPECT_EQ(desktop.kova_state, GNOME_EXTENSION_ENABLED) << desktop.kova_error;
}

// The extension disabled, as a user may in the Extensions app: kova-list
// says so and how to enable it again, which works at once.
TEST_F(GnomeExtensionRelease, KovaListTellsADisabledExtension)
{
    ASSERT_TRUE(started);
    ASSERT_EQ(desktop.kova_state, GNOME_EXTENSION_ENABLED) << desktop.kova_error;
    use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
    setenv("HOME", desktop.directory.c_str(), 1);
    std::string kova_list = gnome_desktop_file(desktop, KOVA_LIST_PATH);
    ASSERT_FALSE(kova_list.empty());
    auto extensions_call = [](const char* method) {
        return run_as_session_user({"gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                                    "--object-path", "/org/gnome/Shell", "--method",
                                    std::string("org.gnome.Shell.Extensions.") + method,
                                    "kova@kova.invalid"},
                                   WAIT_MS);
    };
    ProgramRun disabled = extensions_call("DisableExtension");
    ASSERT_EQ(disabled.exit_code, 0) << disabled.err;
    std::vector<ListedWindow> windows;
    for (int64_t deadline = now_ms() + WAIT_MS; now_ms() < deadline && gnome_list(&windows);) {
    }
    ASSERT_FALSE(gnome_list(&windows)) << "the disabled extension still lists";
    ProgramRun listed = run_as_session_user({kova_list, "mail*"}, 10000);
    EXPECT_EQ(listed.exit_code, 2);
    EXPECT_EQ(listed.out, "");
    EXPECT_NE(listed.err.find("which is installed but disabled:\n  " + desktop.directory),
              std::string::npos)
        << listed.err;
    EXPECT_NE(listed.err.find("    gnome-extensions enable kova@kova.invalid\n"),
              std::string::npos)
        << listed.err;

    ProgramRun enabled = extensions_call("EnableExtension");
    ASSERT_EQ(enabled.exit_code, 0) << enabled.err;
    bool lists = false;
    for (int64_t deadline = now_ms() + WAIT_MS; !lists && now_ms() < deadline;)
        lists = gnome_list(&windows);
    ASSERT_TRUE(lists) << "the extension enabled again does not list";
    listed = run_as_session_user({kova_list}, 10000);
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_EQ(listed.out.rfind("desktop: GNOME Shell through kova's extension", 0), 0u)
        << listed.out;
}

// A shell newer than kova's extension: its metadata lists only the
// release before the running one. With the windows Mail - Inbox and
// Editor, the Editor focused by the tests' extension, which also says
// which window has the focus (kova's List may not be there to ask).
template <bool VERSION_CHECK_OFF>
class NewerShell : public testing::Test {
protected:
    static inline GnomeDesktop desktop{};
    static inline SessionProgram windows{};
    static inline std::string kova, kova_list;
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = gnome_desktop_start(&desktop, {.kova_out_of_date = true,
                                                 .version_check_off = VERSION_CHECK_OFF}) &&
            make_windows();
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&windows);
        gnome_desktop_stop(&desktop);
    }

    // gdbus, which asks the tests' extension, runs with this process's
    // environment, and so does kova.
    static bool make_windows()
    {
        use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
        setenv("HOME", desktop.directory.c_str(), 1);
        kova = gnome_desktop_file(desktop, KOVA_PATH);
        kova_list = gnome_desktop_file(desktop, KOVA_LIST_PATH);
        std::string test_wl = gnome_desktop_file(desktop, KOVA_TEST_WL_PATH);
        if (kova.empty() || kova_list.empty() || test_wl.empty() ||
            !session_program_start(&windows, {test_wl, "kova-test", "Mail - Inbox", "Editor"},
                                   gnome_session_variables(desktop)) ||
            !session_program_await(&windows, "ready", START_MS))
            return false;
        // A shell that started in its overview gives the focus it queued for
        // a window mapped under the overview's grab as the grab ends, after
        // the test's own: the Editor is focused only once that is over. A
        // shell still starting up may let a hide go by: asked again until
        // it has settled.
        bool settled = false;
        for (int64_t deadline = now_ms() + WAIT_MS; !settled && now_ms() < deadline;)
            settled = gnome_test_call("HideOverview", {}) == "true" &&
                gnome_test_call("AwaitSettled", {std::to_string(SETTLE_STEP_MS)}) == "true";
        if (!settled) {
            fprintf(stderr, "the shell did not settle: overview shown %s\n",
                    gnome_test_call("OverviewShown", {}).c_str());
            return false;
        }
        for (int64_t deadline = now_ms() + WAIT_MS; now_ms() < deadline;)
            if (gnome_test_call("Focus", {"'Editor'"}) == "true" &&
                gnome_test_call("FocusedTitle", {}) == "'Editor'")
                return true;
        return false;
    }
};

using GnomeShellNewerThanTheExtension = NewerShell<false>;
using GnomeShellNewerWithTheVersionCheckOff = NewerShell<true>;

TEST_F(GnomeShellNewerThanTheExtension, IsAnErrorWithin3sNeverFocus)
{
    ASSERT_TRUE(started);
    EXPECT_EQ(desktop.kova_state, GNOME_EXTENSION_OUT_OF_DATE);
    std::string info = extension_info(desktop);
    EXPECT_NE(info.find("State: OUT OF DATE"), std::string::npos) << info;
    for (const char* check : {"", "/r"}) {
        std::vector<std::string> argv = {kova, "mail*"};
        if (*check)
            argv.push_back(check);
        ProgramRun run = run_as_session_user(argv, 10000);
        EXPECT_EQ(run.exit_code, 2) << check;
        EXPECT_LT(run.elapsed_ms, 3000) << check;
        EXPECT_EQ(gnome_test_call("FocusedTitle", {}), "'Editor'") << check;
    }
    // kova-list tells why, with the release to add to the extension's list.
    ProgramRun listed = run_as_session_user({kova_list, "mail*"}, 10000);
    EXPECT_EQ(listed.exit_code, 2);
    EXPECT_LT(listed.elapsed_ms, 3000);
    std::string shell = "GNOME Shell " + desktop.shell_version +
        " has kova's extension as out of date:\n  " + desktop.directory +
        "/.local/share/gnome-shell/extensions/kova@kova.invalid\n";
    EXPECT_NE(listed.err.find(shell), std::string::npos) << listed.err;
    EXPECT_NE(listed.err.find("add \"" + gnome_shell_major(desktop.shell_version) + "\" to the"),
              std::string::npos)
        << listed.err;
}

// What the README offers a user of such a shell who will not wait for a
// kova that lists it: the shell then enables the extension, and kova works.
TEST_F(GnomeShellNewerWithTheVersionCheckOff, EnablesTheExtension)
{
    ASSERT_TRUE(started);
    EXPECT_EQ(desktop.kova_state, GNOME_EXTENSION_ENABLED) << desktop.kova_error;
    ProgramRun listed = run_as_session_user({kova_list, "mail*"}, 10000);
    KovaListOutput output;
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    ASSERT_TRUE(kova_list_read(listed.out, &output)) << listed.out;
    EXPECT_EQ(kova_list_marked(output), "Mail - Inbox") << listed.out;
    EXPECT_EQ(run_as_session_user({kova, "mail*"}, 10000).exit_code, 0);
    EXPECT_EQ(gnome_test_call("FocusedTitle", {}), "'Mail - Inbox'");
}

}  // namespace
