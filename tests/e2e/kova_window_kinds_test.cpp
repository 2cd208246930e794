// A window of each kind that an X client can make, on each Wayland desktop
// that runs X clients under its Xwayland: sway (through its IPC, which names
// the kinds, and the foreign-toplevel protocol, which names none), KWin
// (through the KWin script route and its window management) and GNOME
// Shell with kova's extension. kova WINDOW /r and kova-list, read from
// outside, say each window jumpable as the rule of the X tests
// (tests/support/jump_rule.h) does, where the route names the window's kind
// and whether it skips the task bar; a kind it cannot name is a normal
// window, and a window the desktop leaves out of its list kova-list does
// not show. Each suite's test program holds its desktop's part of this
// file (KOVA_WINDOW_KINDS_SWAY, _KWIN, _GNOME), so that a suite left out
// takes along only its own.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/jump_rule.h"
#include "tests/support/now_ms.h"
#include "tests/support/sway_test_desktop.h"
#if defined(KOVA_WINDOW_KINDS_SWAY)
#include "tests/support/sway_ipc.h"
#elif defined(KOVA_WINDOW_KINDS_KWIN)
#include "tests/support/kwin_test_desktop.h"
#elif defined(KOVA_WINDOW_KINDS_GNOME)
#include "tests/support/gnome_test_desktop.h"
#else
#error "a desktop suite's program builds this file: KOVA_WINDOW_KINDS_SWAY, _KWIN or _GNOME"
#endif

namespace {

constexpr int WAIT_MS = 5000;
constexpr int START_MS = 20000;  // Xwayland starts on its first client
constexpr int RUN_MS = 10000;    // for a kova or kova-list run as the session's user

// What a route tells kova of a window, which the rule then judges.
struct KindRoute {
    const char* name;
    // The EWMH types whose windows the route names no kind for: normal
    // windows to kova. "*": every type.
    std::vector<std::string> unsaid;
    // The types whose windows the desktop leaves out of the list it gives.
    std::vector<std::string> left_out;
    bool says_skipping;  // it says that a window skips the task bar
};

// The windows made: one of each EWMH type, and a normal one that skips
// the task bar.
struct KindWindow {
    std::string title;
    const EwmhType* type;
    bool skips;
};

std::vector<KindWindow> kind_windows()
{
    std::vector<KindWindow> windows;
    for (const EwmhType& type : EWMH_TYPES)
        windows.push_back({std::string("Kind ") + type.name, &type, false});
    windows.push_back({"Kind normal skipped", &EWMH_TYPES[0], true});
    return windows;
}

// kova-test-x's words for them, program the copy the session's user runs.
std::vector<std::string> kind_windows_argv(const std::string& program)
{
    std::vector<std::string> argv = {program, "windows"};
    for (const KindWindow& window : kind_windows()) {
        argv.insert(argv.end(), {"--type", window.type->name});
        if (window.skips)
            argv.push_back("--skip-taskbar");
        argv.push_back(window.title);
    }
    return argv;
}

bool among(const std::vector<std::string>& names, const char* name)
{
    return std::find(names.begin(), names.end(), "*") != names.end() ||
        std::find(names.begin(), names.end(), name) != names.end();
}

// The windows as the rule says kova finds them through the route.
std::vector<RuleWindow> expected(const KindRoute& route)
{
    std::vector<RuleWindow> windows;
    for (const KindWindow& window : kind_windows()) {
        bool left_out = among(route.left_out, window.type->name);
        RuleClass what = among(route.unsaid, window.type->name) ? APPLICATION_WINDOW
                                                                 : window.type->what;
        windows.push_back({window.title,
                           !left_out && rule_jumpable(what, window.skips && route.says_skipping),
                           left_out});
    }
    return windows;
}

// rule_disagreements, once kova-list lists every window that the desktop
// does not leave out: a desktop may add a window to its list a little
// after its window manager took it on. What kova-list last said when it
// never does.
std::string disagreements_once_listed(const std::string& kova, const std::string& kova_list,
                                      const std::vector<RuleWindow>& windows, RuleRun run)
{
    std::string missing;
    for (int64_t deadline = now_ms() + START_MS; now_ms() < deadline;) {
        ProgramRun listed = run({kova_list});
        KovaListOutput output;
        missing = "kova-list did not list them all: " + listed.out + listed.err;
        if (listed.exit_code != 0 || !kova_list_read(listed.out, &output))
            continue;
        bool all = true;
        for (const RuleWindow& window : windows)
            all = all && (window.left_out ||
                          std::any_of(output.entries.begin(), output.entries.end(),
                                      [&](const KovaListEntry& entry) {
                                          return entry.title == window.title;
                                      }));
        if (all)
            return rule_disagreements(kova.c_str(), kova_list.c_str(), windows, run);
    }
    return missing;
}

std::string route_name(const testing::TestParamInfo<KindRoute>& info)
{
    return info.param.name;
}

// gtest names a route by its name.
void PrintTo(const KindRoute& route, std::ostream* out)
{
    *out << route.name;
}

#if defined(KOVA_WINDOW_KINDS_SWAY)

constexpr int X_ATTEMPTS = 3;     // makings of the X windows, see x_windows_shown
constexpr int X_SHOWN_MS = 5000;  // for sway to list them once managed
const char NATIVE_TITLE[] = "Native - toplevel";

// sway's IPC names the kinds of Xwayland views that wlroots knows, and
// "unknown" for the rest; the foreign-toplevel protocol names none. Neither
// says that a window skips the task bar.
const KindRoute SWAY_ROUTES[] = {
    {"SwayIpc", {"combo", "dnd", "dock", "desktop"}, {}, false},
    {"ForeignToplevel", {"*"}, {}, false},
};

class SwayWindowKinds : public testing::TestWithParam<KindRoute> {
protected:
    static inline SwayDesktop desktop{};
    static inline SessionProgram native{}, x_windows{};
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = sway_desktop_start(&desktop) &&
            session_program_start(&native,
                                  {wayland_desktop_program(desktop, KOVA_TEST_WL_PATH),
                                   "kova-test", NATIVE_TITLE},
                                  wayland_session_variables(desktop)) &&
            session_program_await(&native, "ready", WAIT_MS) && x_windows_shown();
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&x_windows);
        session_program_stop(&native);
        sway_desktop_stop(&desktop);
    }

    // The first client of a fresh Xwayland is a throwaway one, and the
    // windows are made again while sway does not show them all: sway's
    // Xwayland window manager can miss the pairing of a window with its
    // Wayland surface (kova_sway_test.cpp tells how), and windows made anew
    // run that race again.
    static bool x_windows_shown()
    {
        std::string program = wayland_desktop_program(desktop, KOVA_TEST_X_PATH);
        std::vector<std::string> display = {"DISPLAY=" + desktop.x_display};
        SessionProgram warm_up;
        bool warm = session_program_start(&warm_up, {program, "windows", "Xwayland warm-up"},
                                          display) &&
            session_program_await(&warm_up, "ready", START_MS);
        session_program_stop(&warm_up);
        SwayIpc ipc{-1, -1};
        if (!warm || !sway_ipc_open(&ipc, desktop.swaysock, WAIT_MS))
            return false;
        bool shown = false;
        for (int attempt = 1; !shown && attempt <= X_ATTEMPTS; attempt++) {
            session_program_stop(&x_windows);
            if (!session_program_start(&x_windows, kind_windows_argv(program), display) ||
                !session_program_await(&x_windows, "ready", START_MS))
                break;
            shown = sway_wait(&ipc, X_SHOWN_MS, "every kind's X window", [&] {
                std::vector<SwayView> views;
                sway_views(&ipc, &views);
                for (const KindWindow& window : kind_windows())
                    if (std::none_of(views.begin(), views.end(), [&](const SwayView& view) {
                            return view.name == window.title;
                        }))
                        return false;
                return true;
            });
        }
        sway_ipc_close(&ipc);
        return shown;
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "sway with a window of each kind did not start";
        for (const char* name :
             {"DISPLAY", "WINDOWID", "SWAYSOCK", "I3SOCK", "XDG_CURRENT_DESKTOP"})
            unsetenv(name);
        setenv("XDG_RUNTIME_DIR", desktop.runtime_dir.c_str(), 1);
        setenv("WAYLAND_DISPLAY", desktop.wayland_display.c_str(), 1);
        if (std::string(GetParam().name) == "SwayIpc")
            setenv("SWAYSOCK", desktop.swaysock.c_str(), 1);
    }
};

// A native Wayland window, of no kind on either route, besides.
TEST_P(SwayWindowKinds, EachKindIsJumpableByTheRule)
{
    std::vector<RuleWindow> windows = expected(GetParam());
    windows.push_back({NATIVE_TITLE, true});
    EXPECT_EQ(disagreements_once_listed(KOVA_PATH, KOVA_LIST_PATH, windows, run_program), "");
}

INSTANTIATE_TEST_SUITE_P(Routes, SwayWindowKinds, testing::ValuesIn(SWAY_ROUTES), route_name);

#elif defined(KOVA_WINDOW_KINDS_KWIN)

// The KWin script says every kind KWin knows of a window it manages: the
// kinds EWMH gives to windows that no window manager manages (menus that
// drop down or pop up, combo boxes, tooltips, drag images) KWin does not
// take from a managed X window, which is a normal one to it. KWin's
// window management says no kind, but says which windows skip the task
// bar or the switcher.
const KindRoute KWIN_ROUTES[] = {
    {"KwinScript", {"dropdown_menu", "popup_menu", "combo", "tooltip", "dnd"}, {}, true},
    {"WindowManagement", {"*"}, {}, true},
};

KwinDesktop kwin{};

// As the session's user, with the desktop's HOME, where the .desktop files
// that grant KWin's window management are.
ProgramRun run_on_kwin(const std::vector<std::string>& argv)
{
    std::vector<std::string> words = {"env", "HOME=" + kwin.directory};
    words.insert(words.end(), argv.begin(), argv.end());
    return run_as_session_user(words, RUN_MS);
}

class KwinWindowKinds : public testing::TestWithParam<KindRoute> {
protected:
    static inline SessionProgram x_windows{};
    static inline bool started = false;
    // The copies of kova and kova-list: granted the window management (a
    // .desktop file names them), and not.
    static inline std::string granted[2], undeclared[2];

    static void SetUpTestSuite()
    {
        started = kwin_desktop_start(&kwin, true);
        if (!started)
            return;
        granted[0] = kwin_desktop_program(kwin, KOVA_PATH, "kova", true);
        granted[1] = kwin_desktop_program(kwin, KOVA_LIST_PATH, "kova-list", true);
        undeclared[0] = kwin_desktop_program(kwin, KOVA_PATH, "kova-undeclared", false);
        undeclared[1] = kwin_desktop_program(kwin, KOVA_LIST_PATH, "kova-list-undeclared", false);
        // kova's environment: DISPLAY never, so the X11 backend is out of
        // the picture.
        use_wayland_session(kwin.runtime_dir, kwin.wayland_display, kwin.bus_address);
        std::vector<std::string> variables = kwin_session_variables(kwin);
        variables.push_back("DISPLAY=" + kwin.x_display);
        started = session_program_start(
                      &x_windows,
                      kind_windows_argv(
                          kwin_desktop_program(kwin, KOVA_TEST_X_PATH, "kova-test-x", false)),
                      variables) &&
            session_program_await(&x_windows, "ready", START_MS);
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&x_windows);
        kwin_desktop_stop(&kwin);
    }

    void SetUp() override { ASSERT_TRUE(started) << "KWin with a window of each kind did not start"; }
};

TEST_P(KwinWindowKinds, EachKindIsJumpableByTheRule)
{
    // The window management is granted to the copies a .desktop file names.
    bool native = std::string(GetParam().name) == "WindowManagement";
    const std::string* copies = native ? granted : undeclared;
    const std::string& kova = copies[0];
    const std::string& kova_list = copies[1];
    ASSERT_FALSE(kova.empty() || kova_list.empty());
    // A KWin of KDE Frameworks 6 sees a .desktop file written after it
    // started once its cache of them is made again, a moment later: the
    // row waits for the grant.
    std::string route;
    for (int64_t deadline = now_ms() + START_MS; native && now_ms() < deadline;) {
        KovaListOutput output;
        if (kova_list_read(run_on_kwin({kova_list}).out, &output))
            route = output.route;
        if (route.rfind("KDE Plasma window management", 0) == 0)
            break;
    }
    if (native) {
        ASSERT_EQ(route.rfind("KDE Plasma window management", 0), 0u)
            << "KWin did not grant its window management to " << kova_list;
    }
    EXPECT_EQ(disagreements_once_listed(kova, kova_list, expected(GetParam()), run_on_kwin), "");
}

INSTANTIATE_TEST_SUITE_P(Routes, KwinWindowKinds, testing::ValuesIn(KWIN_ROUTES), route_name);

#elif defined(KOVA_WINDOW_KINDS_GNOME)

// mutter's kinds of the windows of menus that drop down or pop up, of
// combo boxes, tooltips, notifications and drag images are left out of
// kova's list. mutter itself says of some other kinds (a utility window)
// that they skip the task bar.
const KindRoute GNOME_ROUTES[] = {
    {"Extension",
     {},
     {"dropdown_menu", "popup_menu", "combo", "tooltip", "notification", "dnd"},
     true},
};

ProgramRun run_on_gnome(const std::vector<std::string>& argv)
{
    return run_as_session_user(argv, RUN_MS);
}

class GnomeWindowKinds : public testing::TestWithParam<KindRoute> {
protected:
    static inline GnomeDesktop desktop{};
    static inline SessionProgram x_windows{};
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = gnome_desktop_start(&desktop) &&
            desktop.kova_state == GNOME_EXTENSION_ENABLED && !desktop.x_display.empty();
        if (!started)
            return;
        // kova's environment, as in a GNOME session: DISPLAY names the
        // shell's Xwayland.
        use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
        setenv("DISPLAY", desktop.x_display.c_str(), 1);
        setenv("XAUTHORITY", desktop.x_authority.c_str(), 1);
        setenv("HOME", desktop.directory.c_str(), 1);
        std::vector<std::string> variables = gnome_session_variables(desktop);
        variables.push_back("DISPLAY=" + desktop.x_display);
        variables.push_back("XAUTHORITY=" + desktop.x_authority);
        started = session_program_start(
                      &x_windows, kind_windows_argv(gnome_desktop_file(desktop, KOVA_TEST_X_PATH)),
                      variables) &&
            session_program_await(&x_windows, "ready", START_MS);
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&x_windows);
        gnome_desktop_stop(&desktop);
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "GNOME Shell with a window of each kind did not start";
    }
};

TEST_P(GnomeWindowKinds, EachKindIsJumpableByTheRule)
{
    EXPECT_EQ(disagreements_once_listed(gnome_desktop_file(desktop, KOVA_PATH),
                                        gnome_desktop_file(desktop, KOVA_LIST_PATH),
                                        expected(GetParam()), run_on_gnome),
              "");
}

INSTANTIATE_TEST_SUITE_P(Routes, GnomeWindowKinds, testing::ValuesIn(GNOME_ROUTES), route_name);

#endif

}  // namespace
