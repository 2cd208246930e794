// A private Wayland compositor for end-to-end tests (sway, labwc, wayfire,
// phoc, cage, or the tests' own), run headless on wlroots' headless backend
// and pixman renderer as the session's user, unprivileged (compositors
// refuse root), with a runtime directory of the test's own; and the calls
// that run programs as that user. Everything the compositor starts is
// stopped by its process group. Start reading at wayland_desktop_prepare.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

// The user the session runs as: the user running the tests, or nobody
// (65534) when that is root, which the compositors refuse. Only root needs
// setpriv to become it; any other user runs the session's programs itself.
uid_t session_uid();
gid_t session_gid();

// argv (found on PATH=/usr/bin:/bin unless a path) started as the session's
// user with exactly the variables given and PATH, its stdin, stdout and
// stderr on in, out and err (err < 0: this process's), in a process group
// of its own when own_group; it gets SIGKILL when this process's thread
// that started it ends. Its pid, or 0 when it could not be started.
pid_t spawn_as_session_user(const std::vector<std::string>& argv,
                            const std::vector<std::string>& variables, int in, int out,
                            int err, bool own_group);

// argv run to its end as the session's user, with this process's
// environment; killed once timeout_ms have passed.
ProgramRun run_as_session_user(const std::vector<std::string>& argv, int timeout_ms);

struct WaylandDesktop {
    pid_t compositor;             // also the process group of what it starts
    std::string directory;        // the test's own, removed at stop
    std::string runtime_dir;      // XDG_RUNTIME_DIR: 0700, the session user's
    std::string wayland_display;  // its Wayland socket's name in runtime_dir
    std::string log;              // the compositor's stdout and stderr
};

// /tmp/.X11-unix, the folder of the X servers' sockets, made 01777 and
// root's when it is missing, as a desktop system makes it at boot: the
// Xwayland that KWin 6 and mutter 48 and later start does not make it, an
// Xwayland run as nobody makes it nobody's, and the sockets there must be
// in a folder that no user can take over. false when it cannot be had that
// way.
bool x11_socket_folder_ready();

// Makes the desktop's directory (/tmp/kova-NAME-XXXXXX, which the session's
// user can read) and the runtime directory in it, and makes this process a
// child subreaper, so that what the compositor leaves behind is reaped
// here. What the compositor reads (its configuration) is written into the
// directory before the launch. false when any of it cannot be made.
bool wayland_desktop_prepare(WaylandDesktop* desktop, const std::string& name);

// Starts argv as the session's user in a process group of its own, with
// XDG_RUNTIME_DIR, WLR_BACKENDS=headless, WLR_RENDERER=pixman,
// WLR_LIBINPUT_NO_DEVICES=1 and the variables given, its output in log, and
// waits until a socket "wayland-N" in the runtime directory accepts a
// connection. false when the compositor ends or deadline_ms (now_ms) passes
// first; *awaited then names what did not come ("Wayland socket ...").
bool wayland_desktop_launch(WaylandDesktop* desktop, const std::vector<std::string>& argv,
                            const std::vector<std::string>& variables, int64_t deadline_ms,
                            std::string* awaited);

// Waits until the runtime directory holds an entry that wanted() accepts
// and returns its name; "" when the compositor ends or deadline_ms passes
// first. The directory is read again on each of its inotify events.
std::string wayland_desktop_await_entry(const WaylandDesktop& desktop,
                                        const std::function<bool(const std::string&)>& wanted,
                                        int64_t deadline_ms);

// Whether the compositor has ended (it is not reaped until the stop).
bool wayland_desktop_ended(const WaylandDesktop& desktop);

// The compositor's log as it stands, for a message.
std::string wayland_desktop_log(const WaylandDesktop& desktop);

// SIGCONT and SIGTERM to the compositor's process group, SIGKILL to the
// compositor after 3 s; then SIGKILL to what is left of the group,
// everything reaped, and the directory removed. true when the compositor
// had to be killed.
bool wayland_desktop_stop(WaylandDesktop* desktop);

// XDG_RUNTIME_DIR=... and WAYLAND_DISPLAY=..., as NAME=value words.
std::vector<std::string> wayland_session_variables(const WaylandDesktop& desktop);

// A copy of the program (or library) at path in the desktop's directory,
// for the session's user to run: the build tree may lie where that user
// cannot reach (under /root, say). Copied once a desktop. "" when it
// cannot be.
std::string wayland_desktop_program(const WaylandDesktop& desktop, const std::string& path);
