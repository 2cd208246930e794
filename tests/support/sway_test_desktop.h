// A private headless sway for end-to-end tests, started as the tests'
// other compositors are (wayland_test_desktop.h), with a configuration of
// the test's own and Xwayland on; and helpers that run programs on a
// desktop as the session's user.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/wayland_test_desktop.h"

struct SwayDesktop : WaylandDesktop {
    std::string swaysock;   // sway's IPC socket in runtime_dir
    std::string x_display;  // ":N": Xwayland, started for its first client
};

// Starts sway and returns once its Wayland socket accepts, its IPC socket
// answers GET_VERSION, and sway itself, through an IPC exec, has named its
// WAYLAND_DISPLAY (that socket) and the DISPLAY of its Xwayland, with a
// workspace focused. Sets no variable of this process. false, with
// everything stopped again, when sway does not get there within 20 s.
bool sway_desktop_start(SwayDesktop* desktop);

// As wayland_desktop_stop; the socket and lock of an Xwayland that sway
// took with it when killed are removed too.
void sway_desktop_stop(SwayDesktop* desktop);

// A program run as the session's user, its stdin and stdout on pipes.
struct SessionProgram {
    pid_t pid;
    int input;           // its stdin; -1 once closed
    int output;          // its stdout; -1 once it ended
    std::string heard;   // what it wrote there and await has not yet taken
};

// Runs argv (found on PATH=/usr/bin:/bin unless a path) as the session's
// user with the environment variables given and PATH, nothing else.
// It gets SIGKILL when this process's thread that started it ends.
bool session_program_start(SessionProgram* program,
                           const std::vector<std::string>& argv,
                           const std::vector<std::string>& variables);

// Waits for the line (without its newline) on the program's stdout; false
// when it ended first or timeout_ms passed.
bool session_program_await(SessionProgram* program, const std::string& line,
                           int timeout_ms);

// Closes its stdin, gives it 3 s to exit, then SIGKILL; reaps it.
void session_program_stop(SessionProgram* program);

// This process's environment made that of a session on the Wayland desktop
// named by runtime_dir and wayland_display, with its session bus at
// bus_address: the variables that would name another desktop (DISPLAY,
// WINDOWID, SWAYSOCK, I3SOCK, WAYLAND_SOCKET, XDG_CURRENT_DESKTOP) are
// unset, so that kova and the tests' clients run from here find this
// desktop alone.
void use_wayland_session(const std::string& runtime_dir, const std::string& wayland_display,
                         const std::string& bus_address);

// The cue of a program run as the session's user to run kova when told, and
// to tell back kova's exit status, through two FIFOs in a directory of the
// session's: it reads a line from go, runs kova, writes "$?" to done. Both
// ends of each FIFO are held here, so that no open of them waits.
struct KovaCue {
    std::string go, done;  // their paths, for the program's words
    int go_fd, done_fd;    // -1 when closed
};

// Makes go and done in directory, owned by the session's user; false when
// they cannot be made or opened.
bool kova_cue_open(KovaCue* cue, const std::string& directory);

// Writes "go" to go, then waits up to timeout_ms for done's line: kova's
// exit status and its newline ("0\n"), "" when none came.
std::string kova_cue_run(KovaCue* cue, int timeout_ms);

void kova_cue_close(KovaCue* cue);

struct SwayIpc;

// An X window on sway's Xwayland named by WM_NAME alone, title's bytes as
// they are, made by kova_test_x (a copy of kova-test-x the session's user
// may run) in *window, and listed by sway: its view's con id in *id.
// false, with *why saying what failed, when sway does not list it.
bool sway_x_window_start(const SwayDesktop& desktop, SwayIpc* ipc,
                         const std::string& kova_test_x, const std::string& title,
                         SessionProgram* window, int64_t* id, std::string* why);
