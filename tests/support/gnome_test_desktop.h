// A private headless GNOME Shell for end-to-end tests: run as the
// session's user (session_uid()) with a runtime directory and a HOME of
// the test's own, kova's extension and the tests' own (kova-test@kova.invalid)
// installed and enabled there, a session bus, and a second private bus
// standing in for the system bus, which the shell will not start without.
// Helpers run programs on it as that user.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/sway_test_desktop.h"

// How the desktop starts.
struct GnomeStart {
    // The overview shown once the shell has started, by the tests'
    // extension (KOVA_TEST_OVERVIEW=shown): windows made then are mapped
    // under the overview's grab, and none has the focus.
    bool overview = false;
    // kova's extension's metadata lists only the major version before the
    // running shell's, as an extension of an older kova on a newer GNOME:
    // the shell refuses it as out of date.
    bool kova_out_of_date = false;
    // The shell's check of every extension's versions turned off
    // (org.gnome.shell disable-extension-version-validation), as a user may:
    // it then enables kova's extension whatever its metadata lists.
    bool version_check_off = false;
};

// The states of an extension in org.gnome.Shell.Extensions'
// GetExtensionInfo that the desktop's start waits for.
constexpr int GNOME_EXTENSION_ENABLED = 1;
constexpr int GNOME_EXTENSION_ERROR = 3;
constexpr int GNOME_EXTENSION_OUT_OF_DATE = 4;

struct GnomeDesktop {
    SessionProgram bus;           // dbus-daemon: the session bus
    SessionProgram system_bus;    // dbus-daemon: the "system" bus
    SessionProgram shell;         // gnome-shell --headless --wayland
    pid_t xwayland;               // the shell's Xwayland child; 0 if none
    std::string directory;        // the test's own and HOME; removed at stop
    std::string runtime_dir;      // XDG_RUNTIME_DIR: 0700, the session user's
    std::string bus_address;      // DBUS_SESSION_BUS_ADDRESS
    std::string wayland_display;  // its Wayland socket's name in runtime_dir
    std::string x_display;        // ":N" of the shell's Xwayland; "" if none
    std::string x_authority;      // the Xwayland's XAUTHORITY file
    std::string shell_version;    // the running shell's ShellVersion ("48.4")
    int kova_state;               // kova's extension's state, as the shell says
    std::string kova_error;       // and the error it gives for it
};

// Starts both buses (each ready once it printed its pid), then the shell
// with two fixed workspaces, with the variant of kova's extension that
// `cmake --install` chose for this shell (KOVA_GNOME_EXTENSION_DIR) and
// the same variant of the tests' (KOVA_GNOME_TEST_EXTENSION_DIR). Returns
// once the tests' extension answers and kova's has its final state: it
// answers its List (GNOME_EXTENSION_ENABLED), or the shell refused it
// (GNOME_EXTENSION_OUT_OF_DATE, or GNOME_EXTENSION_ERROR). The Xwayland display and its authority are
// read from the shell's Xwayland child. Sets no variable of this process.
// false, with everything stopped again, when the shell does not get there
// within 30 s; its log is printed then, as it is when kova's extension is
// refused unexpectedly. A shell that ended during its start is started
// once more, and said so.
bool gnome_desktop_start(GnomeDesktop* desktop, const GnomeStart& how = {});

// The major version of a ShellVersion ("48" of "48.4", "51" of
// "51.alpha"); "" when it has none.
std::string gnome_shell_major(const std::string& version);

// SIGCONT and SIGTERM to the shell and the buses, SIGKILL after 3 s each;
// a shell that dies otherwise than by the SIGTERM (some releases crash as
// they stop) is no failure, and its Xwayland is stopped if it outlived
// it. The directory is removed.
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

// The normal windows of the List, as a test looks at them from outside.
struct GnomeSeen {
    std::vector<std::string> titles;  // in the List's order
    std::string focused;              // "" for none
    std::vector<std::string> minimized;
};

// The List's normal windows into seen; false when the extension did not
// answer.
bool gnome_look(GnomeSeen* seen);

// A call of the tests' extension, its arguments as GVariant text, e.g.
// ("Focus", {"'Mail - Inbox'"}):
// the reply's single value as gdbus prints it ("true", "1"); "" when the
// call failed.
std::string gnome_test_call(const std::string& method, const std::vector<std::string>& arguments);
