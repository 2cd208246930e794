// A private headless KWin for end-to-end tests: run as the session's user
// (session_uid()) with a runtime directory, a HOME and a session bus of the
// test's own, and helpers that run programs on it as that user. KWin offers its
// window management only to programs that a .desktop file in that HOME
// names, so each program is copied into the test's directory and may get
// one. A monitor of the bus (dbus-monitor, as that user) hears every
// script that is loaded into KWin, so that a test can ask KWin by name
// whether it is still loaded.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/sway_test_desktop.h"

// A call that the desktop's bus monitor heard: a script's load and
// unload, the start of the scripts loaded (org.kde.kwin.Scripting.
// loadScript, unloadScript, start), a script's List to kova, the answer of
// kwin_active_window's script.
struct KwinBusCall {
    std::string member;  // "loadScript", "unloadScript", "start", "List", "Active"
    std::string sender;                // the caller's unique name
    std::string destination;
    std::vector<std::string> strings;  // its string arguments at top level
};

struct KwinDesktop {
    SessionProgram bus;           // dbus-daemon --session
    SessionProgram kwin;          // kwin_wayland --virtual, a copy of it
    SessionProgram monitor;       // dbus-monitor on the bus; pid 0 without
    std::vector<KwinBusCall> heard;          // by the monitor, not yet taken
    std::vector<std::string> script_names;   // loaded, not yet seen unloaded
    int marks;                    // the monitor's marks sent so far
    int looks;                    // kwin_active_window's scripts so far
    std::string mark_heard;       // the last mark it heard
    KwinBusCall reading;          // the message whose lines it is reading
    std::string directory;        // the test's own and HOME; removed at stop
    std::string runtime_dir;      // XDG_RUNTIME_DIR: 0700, the session user's
    std::string bus_address;      // DBUS_SESSION_BUS_ADDRESS
    std::string wayland_display;  // its Wayland socket's name in runtime_dir
    std::string x_display;        // ":N" of its Xwayland; "" without one
};

// Starts the bus (ready once it printed its pid), with watch_scripts its
// monitor (ready once it heard a mark sent after it started), and KWin
// with two virtual desktops, and returns once KWin's socket exists and
// answers a registry round trip, and with xwayland once KWin has started
// its Xwayland and named its DISPLAY to a program it runs. KWin gets an
// XDG menu file, as a Plasma session has: KDE Frameworks 6 reads the
// .desktop files under ~/.local/share/applications only through one.
// Without grants, KWin's XDG_DATA_HOME is a folder that holds no
// applications: it reads none of the .desktop files that
// kwin_desktop_program writes and grants its window management to no
// program, as a KWin of KDE Frameworks 6 without a menu does. Sets no variable of this
// process. false, with everything stopped again, when KWin does not get
// there within 20 s; its log is printed then.
bool kwin_desktop_start(KwinDesktop* desktop, bool xwayland = false,
                        bool watch_scripts = true, bool grants = true);

// SIGTERM to KWin and the bus, SIGKILL after 3 s each; the directory is
// removed.
void kwin_desktop_stop(KwinDesktop* desktop);

// XDG_RUNTIME_DIR, WAYLAND_DISPLAY, HOME and DBUS_SESSION_BUS_ADDRESS, as
// NAME=value words.
std::vector<std::string> kwin_session_variables(const KwinDesktop& desktop);

// A copy of the program at path in the desktop's directory, for the
// session's user to run, named name; with a .desktop file that grants it
// org_kde_plasma_window_management when granted. "" when it cannot be made.
std::string kwin_desktop_program(const KwinDesktop& desktop, const std::string& path,
                                 const std::string& name, bool granted);

// Takes in what the monitor heard up to now: it sends a mark on the bus
// and reads the monitor until the mark comes (the bus hands the monitor
// its messages in the order it routed them). Each script load heard is
// added to script_names. false when the mark does not come in timeout_ms.
bool kwin_bus_heard(KwinDesktop* desktop, int timeout_ms);

// Waits until the monitor has heard a call of member (taking it in as
// above, calls before it included) and moves the first such call out of
// heard into *call; false by the deadline.
bool kwin_bus_call_await(KwinDesktop* desktop, const std::string& member, KwinBusCall* call,
                         int timeout_ms);

// Of the scripts loaded since the desktop started (kwin_bus_heard first),
// those KWin still says are loaded (org.kde.kwin.Scripting.isScriptLoaded,
// asked as the session's user). One seen unloaded is not asked again: a
// script's name is never loaded twice. {"?"} when KWin does not answer.
std::vector<std::string> kwin_scripts_still_loaded(KwinDesktop* desktop);

// The title of the window KWin says is active, after it made the window
// titled activate active when that is not "": asked through a one-line
// KWin script of the test's own (which needs no grant, as the window
// management does), whose answer the monitor hears. false when it does not
// come within 5 s.
bool kwin_active_window(KwinDesktop* desktop, const std::string& activate,
                        std::string* caption);

// Waits up to timeout_ms for kwin_scripts_still_loaded to be empty, and
// returns what it was last.
std::vector<std::string> kwin_scripts_await_unloaded(KwinDesktop* desktop, int timeout_ms);

// The script files of kova ("kova-*.js") in the desktop's runtime
// directory.
std::vector<std::string> kwin_script_files(const KwinDesktop& desktop);

// What kova-test-plasma, a second client of KWin's window management,
// sees of the windows.
struct PlasmaSeen {
    std::vector<std::string> titles;  // in the order KWin announced them
    std::string active;
    std::vector<std::string> minimized;
};

// Runs the copy of kova-test-plasma at plasma as the session's user, after
// the action when one is given ({"activate", TITLE}, {"minimize", TITLE});
// false when it failed.
bool kwin_plasma_look(const std::string& plasma, PlasmaSeen* seen,
                      const std::vector<std::string>& action = {});

// Starts a copy of kova-test-wl (test_wl, the build's) as windows, with a
// window of each of titles, and waits until KWin announces that many
// windows to plasma (kwin_plasma_look); false when it did not in time.
bool kwin_windows_start(const KwinDesktop& desktop, const std::string& test_wl,
                        const std::vector<std::string>& titles, const std::string& plasma,
                        SessionProgram* windows);
