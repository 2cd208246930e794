// A private headless KWin for end-to-end tests: run as the session's user
// (nobody) with a runtime directory, a HOME and a session bus of the test's
// own, and helpers that run programs on it as that user. KWin offers its
// window management only to programs that a .desktop file in that HOME
// names, so each program is copied into the test's directory and may get
// one.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/sway_test_desktop.h"

struct KwinDesktop {
    SessionProgram bus;           // dbus-daemon --session
    SessionProgram kwin;          // kwin_wayland --virtual, a copy of it
    std::string directory;        // the test's own and HOME; removed at stop
    std::string runtime_dir;      // XDG_RUNTIME_DIR: 0700, the session user's
    std::string bus_address;      // DBUS_SESSION_BUS_ADDRESS
    std::string wayland_display;  // its Wayland socket's name in runtime_dir
    std::string x_display;        // ":N" of its Xwayland; "" without one
};

// Starts the bus (ready once it printed its pid) and KWin with two
// virtual desktops, and returns
// once KWin's socket exists and answers a registry round trip, and with
// xwayland once KWin has started its Xwayland and named its DISPLAY to a
// program it runs. Sets no variable of this process. false, with
// everything stopped again, when KWin does not get there within 20 s; its
// log is printed then.
bool kwin_desktop_start(KwinDesktop* desktop, bool xwayland = false);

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

// How many scripts KWin has loaded: each is an object "/N" of its D-Bus
// (the test's KWin loads none of its own). -1 when KWin does not answer.
// Asked as the session's user, on the bus of this process's environment.
int kwin_scripts_loaded();

// The script files of kova ("kova-*.js") in the desktop's runtime
// directory.
std::vector<std::string> kwin_script_files(const KwinDesktop& desktop);
