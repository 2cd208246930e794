// A private headless sway for end-to-end tests: run as an unprivileged
// user (sway refuses root) with a runtime directory and a configuration of
// the test's own, Xwayland on, and helpers that run programs on it as that
// user. Everything it starts is stopped by its process group.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

// The user the session runs as: the user running the tests, or nobody
// (65534) when that is root, which the compositors refuse. Only root needs
// setpriv to become it; any other user runs the session's programs itself.
uid_t session_uid();
gid_t session_gid();

struct SwayDesktop {
    pid_t sway;                   // also the process group of what it starts
    std::string directory;        // the test's own, removed at stop
    std::string runtime_dir;      // XDG_RUNTIME_DIR: 0700, the session user's
    std::string swaysock;         // sway's IPC socket in runtime_dir
    std::string wayland_display;  // its Wayland socket's name in runtime_dir
    std::string x_display;        // ":N": Xwayland, started for its first client
};

// Starts sway with WLR_BACKENDS=headless and returns once its IPC socket
// answers GET_VERSION, and sway itself, through an IPC exec, has named its
// WAYLAND_DISPLAY (a socket that exists) and the DISPLAY of its Xwayland.
// Makes this process a child subreaper, so that what sway leaves behind is
// reaped here. Sets no variable of this process. false, with everything
// stopped again, when sway does not get there within 20 s.
bool sway_desktop_start(SwayDesktop* desktop);

// SIGCONT and SIGTERM to sway, SIGKILL after 3 s; then SIGKILL to what is
// left of its process group, and the directory is removed.
void sway_desktop_stop(SwayDesktop* desktop);

// XDG_RUNTIME_DIR=... and WAYLAND_DISPLAY=..., as NAME=value words.
std::vector<std::string> sway_session_variables(const SwayDesktop& desktop);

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

// argv run to its end as the session's user, with this process's
// environment; killed once timeout_ms have passed.
ProgramRun run_as_session_user(const std::vector<std::string>& argv, int timeout_ms);

// This process's environment made that of a session on the Wayland desktop
// named by runtime_dir and wayland_display, with its session bus at
// bus_address: the variables that would name another desktop (DISPLAY,
// WINDOWID, SWAYSOCK, I3SOCK, WAYLAND_SOCKET) are unset, so that kova and
// the tests' clients run from here find this desktop alone.
void use_wayland_session(const std::string& runtime_dir, const std::string& wayland_display,
                         const std::string& bus_address);

// /tmp/.X11-unix, the folder of the X servers' sockets, made 01777 and
// root's when it is missing, as a desktop system makes it at boot: the
// Xwayland that KWin 6 and mutter 48 and later start does not make it, and
// the sockets there must be in a folder that no user can take over. false
// when it cannot be had that way.
bool x11_socket_folder_ready();

// A copy of the program at path in the desktop's directory, for the
// session's user to run: the build tree may lie where that user cannot
// reach (under /root, say). Copied once a desktop. "" when it cannot be.
std::string sway_desktop_program(const SwayDesktop& desktop, const std::string& path);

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
