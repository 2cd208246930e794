// A private headless GNOME Shell for end-to-end tests: run as the
// session's user (nobody) with a runtime directory and a HOME of the
// test's own, kova's extension and the tests' own (kova-test@kova.invalid)
// installed and enabled there, a session bus, and a second private bus
// standing in for the system bus, which the shell will not start without.
// Helpers run programs on it as that user.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/sway_test_desktop.h"

struct GnomeDesktop {
    SessionProgram bus;           // dbus-daemon: the session bus
    SessionProgram system_bus;    // dbus-daemon: the "system" bus
    SessionProgram shell;         // gnome-shell --headless --wayland
    std::string directory;        // the test's own and HOME; removed at stop
    std::string runtime_dir;      // XDG_RUNTIME_DIR: 0700, the session user's
    std::string bus_address;      // DBUS_SESSION_BUS_ADDRESS
    std::string wayland_display;  // its Wayland socket's name in runtime_dir
    std::string x_display;        // ":N" of the shell's Xwayland; "" if none
    std::string x_authority;      // the Xwayland's XAUTHORITY file
};

// Starts both buses (each ready once it printed its pid), then the shell
// with two fixed workspaces, and returns once kova's extension answers its
// List on the session bus; the Xwayland display and its authority are
// read from the shell's Xwayland child. Sets no variable of this process.
// false, with everything stopped again, when the shell does not get there
// within 30 s; its log is printed then.
bool gnome_desktop_start(GnomeDesktop* desktop, const std::string& extensions_dir);

// SIGCONT and SIGTERM to the shell and the buses, SIGKILL after 3 s each;
// the directory is removed.
void gnome_desktop_stop(GnomeDesktop* desktop);

// XDG_RUNTIME_DIR, WAYLAND_DISPLAY, HOME and DBUS_SESSION_BUS_ADDRESS, as
// NAME=value words.
std::vector<std::string> gnome_session_variables(const GnomeDesktop& desktop);

// A copy of the file at path in the desktop's directory, for the session's
// user to read or run; "" when it cannot be made.
std::string gnome_desktop_file(const GnomeDesktop& desktop, const std::string& path);

// A window as kova's extension lists it, read by gdbus as the session's
// user (with this process's environment).
struct ListedWindow {
    unsigned id;
    std::string title;
    unsigned pid;
    bool minimized;
    bool skip_taskbar;
    std::string type;
    bool focused;
};

// The extension's List; false when it did not answer.
bool gnome_list(std::vector<ListedWindow>* windows);

// A call of the tests' extension, its arguments as GVariant text, e.g.
// ("Focus", {"'Mail - Inbox'"}):
// the reply's single value as gdbus prints it ("true", "1"); "" when the
// call failed.
std::string gnome_test_call(const std::string& method, const std::vector<std::string>& arguments);
