// kova on a headless GNOME Shell 43 through the GNOME backend and kova's
// extension (its 43-44 variant), as the session's user. What kova did is
// read back from outside by the test's own gdbus call of the extension's
// List: which window has the focus, which are minimized; the active
// workspace and a window's workspace come from the tests' extension,
// which also arranges the windows as no client may. DISPLAY is set to the
// shell's Xwayland, as in a GNOME session, so the X11 backend would be
// there to take over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/gnome_test_desktop.h"
#include "tests/support/loaded_modules.h"
#include "tests/support/now_ms.h"
#include "tests/support/sandboxed_bus.h"

namespace {

constexpr int WAIT_MS = 5000;
constexpr int START_MS = 20000;

// The fixture's windows, in the order they are made: kova-test-wl's, then
// kova-test-x's on Xwayland.
enum Target { INBOX, DRAFTS, EDITOR, HIDDEN, AWAY, XWIN, TARGETS };

const char* const TITLES[TARGETS] = {
    "Mail - Inbox", "Mail - Drafts", "Editor - notes.txt", "Hidden - minimized",
    "Away - workspace 2", "X Window - Xwayland",
};
constexpr Target WAYLAND_TARGETS = XWIN;

struct Seen : GnomeSeen {
    int workspace_of_away;
    int active_workspace;
};

std::string quoted(const char* title)
{
    return std::string("'") + title + "'";
}

bool look(Seen* seen)
{
    *seen = {};
    if (!gnome_look(seen))
        return false;
    std::string away = gnome_test_call("WorkspaceOf", {quoted(TITLES[AWAY])});
    std::string active = gnome_test_call("ActiveWorkspace", {});
    seen->workspace_of_away = away.empty() ? -2 : atoi(away.c_str());
    seen->active_workspace = active.empty() ? -1 : atoi(active.c_str());
    return !away.empty() && !active.empty();
}

// What a failed wait saw.
std::string described(const Seen& seen)
{
    std::string text = "focused [" + seen.focused + "], minimized";
    for (const std::string& title : seen.minimized)
        text += " [" + title + "]";
    return text + ", Away on " + std::to_string(seen.workspace_of_away) + ", workspace " +
        std::to_string(seen.active_workspace) + " shown";
}

// Looks until done(seen) holds, each look a round trip of its own.
template <typename Done>
bool look_until(Seen* seen, Done done, int timeout_ms = WAIT_MS)
{
    for (int64_t deadline = now_ms() + timeout_ms; now_ms() < deadline;)
        if (look(seen) && done(*seen))
            return true;
    return false;
}

class GnomeKova : public testing::Test {
protected:
    static inline GnomeDesktop desktop{};
    static inline SessionProgram windows{}, x_windows{};
    static inline std::string kova, kova_list, script;
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = gnome_desktop_start(&desktop) &&
            desktop.kova_state == GNOME_EXTENSION_ENABLED &&
            (use_session(), make_windows());
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&x_windows);
        session_program_stop(&windows);
        gnome_desktop_stop(&desktop);
    }

    // kova's environment, and gdbus's, as a GNOME session has it: DISPLAY
    // names the shell's Xwayland, XDG_CURRENT_DESKTOP names GNOME.
    static void use_session()
    {
        use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
        setenv("DISPLAY", desktop.x_display.c_str(), 1);
        setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
        setenv("XAUTHORITY", desktop.x_authority.c_str(), 1);
        setenv("HOME", desktop.directory.c_str(), 1);
    }

    static bool make_windows()
    {
        kova = gnome_desktop_file(desktop, KOVA_PATH);
        kova_list = gnome_desktop_file(desktop, KOVA_LIST_PATH);
        std::string library = gnome_desktop_file(desktop, KOVA2_PATH);
        script = desktop.directory + "/kova2.rexx";
        setenv("LD_LIBRARY_PATH", desktop.directory.c_str(), 1);
        std::vector<std::string> argv = {gnome_desktop_file(desktop, KOVA_TEST_WL_PATH),
                                         "kova-test"};
        for (int i = 0; i < WAYLAND_TARGETS; i++)
            argv.push_back(TITLES[i]);
        if (kova.empty() || kova_list.empty() || library.empty() || argv[0].empty() ||
            !session_program_start(&windows, argv, gnome_session_variables(desktop)) ||
            !session_program_await(&windows, "ready", START_MS))
            return false;
        if (desktop.x_display.empty()) {
            fprintf(stderr, "GNOME Shell started no Xwayland\n");
            return false;
        }
        std::vector<std::string> variables = gnome_session_variables(desktop);
        variables.push_back("DISPLAY=" + desktop.x_display);
        variables.push_back("XAUTHORITY=" + desktop.x_authority);
        if (!session_program_start(&x_windows,
                                   {gnome_desktop_file(desktop, KOVA_TEST_X_PATH), "windows",
                                    TITLES[XWIN]},
                                   variables) ||
            !session_program_await(&x_windows, "ready", START_MS))
            return false;
        Seen seen;
        if (!look_until(&seen, [](const Seen& s) { return s.titles.size() == TARGETS; },
                        START_MS) ||
            gnome_test_call("MoveToWorkspace", {quoted(TITLES[AWAY]), "1"}) != "true" ||
            !look_until(&seen, [](const Seen& s) { return s.workspace_of_away == 1; })) {
            fprintf(stderr, "GNOME Shell did not list the test's windows\n");
            return false;
        }
        return true;
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "GNOME Shell with the test's windows did not start";
        ASSERT_TRUE(reset());
    }

    // The state every row starts from: workspace 1 (index 0) shown, the
    // Drafts raised above the Inbox, the Editor focused, the Hidden one
    // minimized, Away alone on workspace 2.
    static bool reset(int workspace = 0)
    {
        Seen seen;
        // mutter focuses no window of another workspace: workspace 1 first.
        bool arranged = gnome_test_call("ShowWorkspace", {"0"}) == "true" &&
            gnome_test_call("Focus", {quoted(TITLES[DRAFTS])}) == "true" &&
            gnome_test_call("Minimize", {quoted(TITLES[HIDDEN])}) == "true" &&
            gnome_test_call("Focus", {quoted(TITLES[EDITOR])}) == "true" &&
            look_until(&seen, [](const Seen& s) { return s.focused == TITLES[EDITOR]; });
        if (arranged && workspace != 0)
            arranged = gnome_test_call("ShowWorkspace", {std::to_string(workspace)}) == "true";
        arranged = arranged && look_until(&seen, [&](const Seen& s) {
            return s.active_workspace == workspace &&
                s.minimized == std::vector<std::string>{TITLES[HIDDEN]} &&
                s.workspace_of_away == 1 && (workspace != 0 || s.focused == TITLES[EDITOR]);
        });
        if (!arranged)
            fprintf(stderr, "reset to workspace %d: %s\n", workspace, described(seen).c_str());
        return arranged;
    }

    // KOVA2 through the real regina as the session's user, its answer as
    // kova's exit code.
    static int kova2(const std::vector<std::string>& arguments)
    {
        std::string call = "KOVA2(";
        for (size_t i = 0; i < arguments.size(); i++)
            call += (i ? ", '" : "'") + arguments[i] + "'";
        std::ofstream(script) << "/* kova2 test */\n"
                              << "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
                              << "say " << call << ")\n";
        chmod(script.c_str(), 0644);
        ProgramRun run = run_as_session_user({"regina", script}, 2 * WAIT_MS);
        const char* const answers[] = {"FOCUS:\n", "READY:\n", "ERROR:\n"};
        for (int code = 0; code < 3; code++)
            if (run.out == answers[code])
                return code;
        return -1;
    }
};

enum Via { KOVA, KOVA2 };

struct Row {
    const char* what;
    Via via;
    int from_workspace;  // the workspace shown when kova runs
    std::vector<std::string> words;
    int exit_code;
    Target focused;  // afterwards; EDITOR: unchanged
    int workspace;   // shown afterwards
};

const Row ROWS[] = {
    // the first match in the order the windows were made, not the
    // stacking order (the Drafts are above the Inbox)
    {"two match: the older wins", KOVA, 0, {"mail*"}, 0, INBOX, 0},
    {"in either case", KOVA, 0, {"MAIL", "-", "DRAFTS"}, 0, DRAFTS, 0},
    {"the focused one", KOVA, 0, {"*notes.txt"}, 0, EDITOR, 0},
    // a check leaves the focus, the workspace and the minimized window alone
    {"check", KOVA, 0, {"mail*", "/r"}, 1, EDITOR, 0},
    {"check, minimized", KOVA, 0, {"hidden*", "/r"}, 1, EDITOR, 0},
    {"check, other workspace", KOVA, 0, {"away*", "/r"}, 1, EDITOR, 0},
    // no match
    {"no match", KOVA, 0, {"news*"}, 2, EDITOR, 0},
    {"no match, check", KOVA, 0, {"news*", "/r"}, 2, EDITOR, 0},
    {"a prefix without *", KOVA, 0, {"mail"}, 2, EDITOR, 0},
    // a minimized window comes back
    {"minimized: it is shown", KOVA, 0, {"hidden*"}, 0, HIDDEN, 0},
    // the shell goes to the window's workspace, and back
    {"on another workspace", KOVA, 0, {"away*"}, 0, AWAY, 1},
    {"from another workspace", KOVA, 1, {"mail*"}, 0, INBOX, 0},
    // an X client on the shell's Xwayland is one of the shell's windows
    {"Xwayland window", KOVA, 0, {"x window*"}, 0, XWIN, 0},
    {"Xwayland window, check", KOVA, 0, {"x window*", "/r"}, 1, EDITOR, 0},
    // kova's own window: no ancestor of kova here (the test) has one
    {"own window, none", KOVA, 0, {"*"}, 2, EDITOR, 0},
    // the REXX library in the real regina
    {"KOVA2 first match", KOVA2, 0, {"mail*"}, 0, INBOX, 0},
    {"KOVA2 check", KOVA2, 0, {"mail*", "/r"}, 1, EDITOR, 0},
    {"KOVA2 no match", KOVA2, 0, {"news*"}, 2, EDITOR, 0},
};

TEST_F(GnomeKova, Rows)
{
    for (const Row& row : ROWS) {
        ASSERT_TRUE(reset(row.from_workspace)) << row.what;
        Seen before;
        ASSERT_TRUE(look(&before)) << row.what;
        int exit_code = -1;
        if (row.via == KOVA) {
            std::vector<std::string> argv = {kova};
            argv.insert(argv.end(), row.words.begin(), row.words.end());
            exit_code = run_as_session_user(argv, 2 * WAIT_MS).exit_code;
        } else {
            exit_code = kova2(row.words);
        }
        EXPECT_EQ(exit_code, row.exit_code) << row.what;
        Seen seen;
        ASSERT_TRUE(look(&seen)) << row.what;
        // A row that leaves the focus alone leaves what was focused.
        EXPECT_EQ(seen.focused, row.focused == EDITOR ? before.focused : TITLES[row.focused])
            << row.what;
        EXPECT_EQ(seen.active_workspace, row.workspace) << row.what;
        std::vector<std::string> minimized;
        if (row.focused != HIDDEN)
            minimized.push_back(TITLES[HIDDEN]);
        EXPECT_EQ(seen.minimized, minimized) << row.what;
    }
}

// What the rows' first match rests on: the List holds the windows in the
// order they were made, whatever was raised since.
TEST_F(GnomeKova, ListedInTheOrderMade)
{
    ASSERT_EQ(gnome_test_call("Focus", {quoted(TITLES[INBOX])}), "true");
    Seen seen;
    ASSERT_TRUE(look_until(&seen, [](const Seen& s) { return s.focused == TITLES[INBOX]; }));
    EXPECT_EQ(seen.titles, std::vector<std::string>(TITLES, TITLES + TARGETS));
}

// kova '*' run by a program that has a window, as in a terminal, switches
// back to that window: the shell names each window's process, and the
// window's process is kova's ancestor. The shell starts kova's subshell
// and then becomes kova-test-wl, so that the subshell's parent is the
// window's process.
TEST_F(GnomeKova, LoneStarInAWindowsChild)
{
    KovaCue cue;
    ASSERT_TRUE(kova_cue_open(&cue, desktop.directory));
    const std::string terminal = "Terminal - sh";
    SessionProgram parent;
    ASSERT_TRUE(session_program_start(
        &parent,
        {"sh", "-c",
         "(read go < \"$1\"; \"$0\" '*'; echo $? > \"$2\") & exec \"$3\" kova-test \"$4\"",
         kova, cue.go, cue.done, gnome_desktop_file(desktop, KOVA_TEST_WL_PATH), terminal},
        gnome_session_variables(desktop)));
    ASSERT_TRUE(session_program_await(&parent, "ready", START_MS));
    Seen seen;
    ASSERT_TRUE(look_until(&seen, [&](const Seen& s) {
        return s.titles.size() == TARGETS + 1 && s.titles.back() == terminal;
    })) << "the parent's window is not listed";
    EXPECT_TRUE(reset());
    std::string answer = kova_cue_run(&cue, 10000);
    EXPECT_EQ(answer, "0\n");
    EXPECT_TRUE(look(&seen));
    EXPECT_EQ(seen.focused, terminal);

    // The window closes only now: a window that closes hands the focus
    // on, which must not race the check above.
    session_program_stop(&parent);
    kova_cue_close(&cue);
    EXPECT_TRUE(look_until(&seen, [](const Seen& s) { return s.titles.size() == TARGETS; }));
}

// The GNOME backend takes a Wayland session whose bus has an owner of
// org.gnome.Shell, and only such a one. Without kova's extension there it
// answers ERROR, quietly, and the X11 backend, which would see the
// Xwayland window that DISPLAY leads to, is not asked. Here a bus of the
// row's own has a stand-in (gjs) own that name, or nothing does.
struct SessionCase {
    const char* what;
    bool wayland;      // WAYLAND_DISPLAY set
    bool other_bus;    // the row's own bus, else the shell's
    bool shell_owned;  // on the row's own bus, org.gnome.Shell has an owner
    std::vector<std::string> words;
    int exit_code;
};

const SessionCase SESSION_CASES[] = {
    {"a shell without the extension", true, true, true, {"x window*", "/r"}, 2},
    {"a shell without the extension, switch", true, true, true, {"x window*"}, 2},
    {"no shell on the bus: X11's", true, true, false, {"x window*", "/r"}, 1},
    {"not a Wayland session: X11's", false, false, false, {"x window*", "/r"}, 1},
    {"not a Wayland session, a Wayland window", false, false, false, {"mail*", "/r"}, 2},
};

TEST_F(GnomeKova, WhichSessionIsGnome)
{
    std::string address = "unix:path=" + desktop.runtime_dir + "/other-bus";
    std::vector<std::string> variables = gnome_session_variables(desktop);
    variables[2] = "DBUS_SESSION_BUS_ADDRESS=" + address;
    SessionProgram bus, owner;
    ASSERT_TRUE(session_program_start(&bus,
                                      {"dbus-daemon", "--config-file=" + desktop.directory +
                                           "/bus.conf", "--nofork", "--print-pid",
                                       "--address=" + address},
                                      variables));
    ASSERT_TRUE(session_program_await(&bus, std::to_string(bus.pid), WAIT_MS));
    ASSERT_TRUE(session_program_start(
        &owner,
        {"gjs", "-c",
         "const {Gio, GLib} = imports.gi;"
         "Gio.bus_own_name(Gio.BusType.SESSION, 'org.gnome.Shell', 0, null,"
         "  () => print('ready'), null);"
         "new GLib.MainLoop(null, false).run();"},
        variables));
    ASSERT_TRUE(session_program_await(&owner, "ready", START_MS));
    for (const SessionCase& row : SESSION_CASES) {
        if (!row.shell_owned && owner.pid > 0) {
            kill(owner.pid, SIGTERM);
            session_program_stop(&owner);
        }
        std::vector<std::string> argv = {"env"};
        if (row.other_bus)
            argv.push_back("DBUS_SESSION_BUS_ADDRESS=" + address);
        if (!row.wayland)
            argv.insert(argv.end(), {"-u", "WAYLAND_DISPLAY"});
        argv.push_back(kova);
        argv.insert(argv.end(), row.words.begin(), row.words.end());
        ProgramRun run = run_as_session_user(argv, 2 * WAIT_MS);
        EXPECT_EQ(run.exit_code, row.exit_code) << row.what;
        EXPECT_EQ(run.err, "") << row.what;
        // kova-list says the same of that session: a shell that knows no
        // extension of kova's, or the X11 route.
        std::replace(argv.begin(), argv.end(), kova, kova_list);
        ProgramRun listed = run_as_session_user(argv, 2 * WAIT_MS);
        if (row.shell_owned) {
            EXPECT_EQ(listed.exit_code, 2) << row.what;
            EXPECT_NE(listed.err.find("GNOME Shell serves kova only through kova's extension"),
                      std::string::npos)
                << row.what << ": " << listed.err;
        } else {
            EXPECT_EQ(listed.out.rfind("desktop: X11", 0), 0u) << row.what << ": " << listed.out;
        }
        Seen seen;
        ASSERT_TRUE(look(&seen)) << row.what;
        EXPECT_EQ(seen.focused, TITLES[EDITOR]) << row.what;
    }
    if (owner.pid > 0)
        kill(owner.pid, SIGTERM);
    session_program_stop(&owner);
    kill(bus.pid, SIGTERM);
    session_program_stop(&bus);
}

// A GNOME session's XDG_CURRENT_DESKTOP names GNOME ("ubuntu:GNOME" on
// Ubuntu): there the bus is asked first, and neither the Wayland module nor
// X11's is loaded for a request that the shell answers. Without that name
// the Wayland registry is asked first. The dynamic loader's own account
// says which modules a run loaded.
TEST_F(GnomeKova, LoadsOnlyTheModulesItTries)
{
    const struct {
        const char* desktops;  // nullptr: XDG_CURRENT_DESKTOP unset
        const char* loaded;
    } rows[] = {
        {"GNOME", "libkova-session-bus.so "},
        {"ubuntu:GNOME", "libkova-session-bus.so "},
        {"GNOME-Classic:GNOME", "libkova-session-bus.so "},
        {nullptr, "libkova-wayland.so libkova-session-bus.so "},
        {"GNOME-Classic", "libkova-wayland.so libkova-session-bus.so "},
        {"KDE", "libkova-wayland.so libkova-session-bus.so "},
    };
    for (const auto& row : rows) {
        std::string folder = desktop.directory + "/loaded";
        std::filesystem::remove_all(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        std::vector<std::string> argv = {"env", "-u", "XDG_CURRENT_DESKTOP",
                                         "DISPLAY=" + desktop.x_display};
        if (row.desktops)
            argv.push_back(std::string("XDG_CURRENT_DESKTOP=") + row.desktops);
        for (const std::string& variable : loaded_modules_variables(folder))
            argv.push_back(variable);
        argv.insert(argv.end(), {kova, "mail*", "/r"});
        const char* what = row.desktops ? row.desktops : "unset";
        EXPECT_EQ(run_as_session_user(argv, 2 * WAIT_MS).exit_code, 1) << what;
        EXPECT_EQ(loaded_modules(folder), row.loaded) << what;
    }
    std::filesystem::remove_all(desktop.directory + "/loaded");
}

// Who may call kova's extension: any unsandboxed program of the session's
// user; a sandboxed one, behind xdg-dbus-proxy with a sandbox's default
// filter, does not reach GNOME Shell at all.
TEST_F(GnomeKova, SandboxedProgramsDoNotReachTheExtension)
{
    SandboxedBus sandbox;
    ASSERT_TRUE(sandboxed_bus_start(&sandbox, desktop.bus_address,
                                    desktop.runtime_dir + "/sandbox-bus",
                                    gnome_session_variables(desktop)));
    const std::vector<std::string> list = {"--dest", "org.gnome.Shell", "--object-path",
                                           "/invalid/kova/Windows", "--method",
                                           "invalid.kova.Windows.List"};
    ProgramRun unsandboxed = bus_call_on(desktop.bus_address, list);
    EXPECT_EQ(unsandboxed.exit_code, 0) << unsandboxed.err;
    EXPECT_NE(unsandboxed.out.find(TITLES[EDITOR]), std::string::npos) << unsandboxed.out;
    ProgramRun sandboxed = bus_call_on(sandbox.address, list);
    EXPECT_NE(sandboxed.exit_code, 0) << sandboxed.out;
    EXPECT_NE(sandboxed.err.find("ServiceUnknown"), std::string::npos) << sandboxed.err;
    sandboxed_bus_stop(&sandbox);
}

// The ES-module variant for GNOME Shell 45 and later, loaded by gjs as a
// module with stubs for the shell's own modules and enabled on the same
// bus: its object has the same two methods with the same signatures as
// the 43-44 variant that the shell runs.
TEST_F(GnomeKova, ModuleVariantHasTheSameMethods)
{
    // Copies for the session's user: the build tree may lie out of its reach.
    std::string base = desktop.directory + "/es-module";
    std::string work = base + "/work";
    std::error_code error;
    std::filesystem::create_directories(work, error);
    std::filesystem::copy(KOVA_GNOME_EXTENSIONS_DIR "/45/kova@kova.invalid", base + "/extension",
                          std::filesystem::copy_options::recursive, error);
    std::filesystem::copy(KOVA_GNOME_SHELL_STUB_DIR, base + "/stub",
                          std::filesystem::copy_options::recursive, error);
    ASSERT_FALSE(error) << error.message();
    ASSERT_EQ(chown(work.c_str(), session_uid(), session_gid()), 0);
    std::string host = gnome_desktop_file(desktop, KOVA_GNOME_ES_MODULE_HOST);
    std::vector<std::string> variables = gnome_session_variables(desktop);
    // Meta's typelib lies in mutter's own folder.
    variables.push_back("GI_TYPELIB_PATH=" KOVA_MUTTER_TYPELIB_DIR);
    SessionProgram gjs;
    ASSERT_TRUE(session_program_start(
        &gjs, {"gjs", "-m", host, base + "/extension", base + "/stub", work}, variables));
    bool ready = session_program_await(&gjs, "ready", START_MS);
    ASSERT_TRUE(ready) << "gjs did not enable the module variant";

    // The invalid.kova.Windows element of an object's introspection.
    auto methods = [](const std::string& destination) {
        ProgramRun run = run_as_session_user(
            {"gdbus", "introspect", "--xml", "--session", "--dest", destination,
             "--object-path", "/invalid/kova/Windows"},
            WAIT_MS);
        size_t start = run.out.find("<interface name=\"invalid.kova.Windows\">");
        size_t end = run.out.find("</interface>", start);
        return start == std::string::npos || end == std::string::npos
            ? std::string() : run.out.substr(start, end - start);
    };
    std::string module_methods = methods("invalid.kova.ModuleVariant");
    std::string shell_methods = methods("org.gnome.Shell");
    session_program_stop(&gjs);
    EXPECT_NE(shell_methods.find("<method name=\"List\">"), std::string::npos) << shell_methods;
    EXPECT_NE(shell_methods.find("<method name=\"Activate\">"), std::string::npos)
        << shell_methods;
    EXPECT_EQ(module_methods, shell_methods);
}

}  // namespace
