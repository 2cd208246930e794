// The headless sway of the tests, and the programs run on a desktop as the
// session's user. Every wait is on sway itself (its runtime directory
// filling, its IPC answering, its exit), with a deadline.
#include "tests/support/sway_test_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "tests/support/now_ms.h"
#include "tests/support/run_program.h"
#include "tests/support/sway_ipc.h"

namespace {

constexpr int START_TIMEOUT_MS = 20000;
constexpr int STOP_TIMEOUT_MS = 3000;
const char SESSION_FILE[] = "kova-test-session";

// Xwayland is started on the first X client (lazily), so a start costs no
// X server where none is used.
const char CONFIG[] = "xwayland enable\n";

// Run by sway's exec, so with sway's own environment: writes the two
// variables sway gives its clients, then renames the file into place so
// that it appears whole.
const char ANNOUNCE[] =
    "printf '%s\\n%s\\n' \"$WAYLAND_DISPLAY\" \"$DISPLAY\""
    " > \"$XDG_RUNTIME_DIR/kova-test-session.part\" &&"
    " mv \"$XDG_RUNTIME_DIR/kova-test-session.part\""
    " \"$XDG_RUNTIME_DIR/kova-test-session\"\n";

int pidfd_of(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

bool write_file(const std::string& path, const char* text, mode_t mode)
{
    std::ofstream(path, std::ios::binary) << text;
    return chmod(path.c_str(), mode) == 0;
}

// Xwayland's socket and lock file, left behind when sway was killed: only
// when the lock names that sway, which took them.
void remove_x_leftovers(const std::string& display, pid_t sway)
{
    if (display.size() < 2 || display[0] != ':')
        return;
    std::string number = display.substr(1);
    std::string lock = "/tmp/.X" + number + "-lock";
    long owner = 0;
    std::ifstream(lock) >> owner;
    if (owner != sway)
        return;
    unlink(("/tmp/.X11-unix/X" + number).c_str());
    unlink(lock.c_str());
}

bool start(SwayDesktop* desktop)
{
    int64_t begun = now_ms();
    int64_t deadline = begun + START_TIMEOUT_MS;
    // What is awaited now, for the message when it does not come.
    std::string awaited = "sway's directory, configuration and announcing script";
    bool ready = wayland_desktop_prepare(desktop, "sway");
    std::string config = desktop->directory + "/config";
    std::string announce = desktop->directory + "/announce";
    ready = ready && write_file(config, CONFIG, 0644) && write_file(announce, ANNOUNCE, 0644) &&
        wayland_desktop_launch(desktop, {"sway", "-c", config}, {}, deadline, &awaited);
    std::string socket_name;
    if (ready) {
        awaited = "sway's IPC socket (sway-ipc.*.sock) in its runtime directory";
        socket_name = wayland_desktop_await_entry(*desktop,
            [](const std::string& name) {
                return name.rfind("sway-ipc.", 0) == 0 &&
                    name.size() > 5 && name.substr(name.size() - 5) == ".sock";
            },
            deadline);
    }
    ready = !socket_name.empty();
    if (ready) {
        awaited = "sway's answer to GET_VERSION";
        desktop->swaysock = desktop->runtime_dir + "/" + socket_name;
        // The socket's file appears as sway binds it, a moment before it
        // listens: a refused connect until then is tried again while sway
        // lives.
        ready = false;
        while (!ready && now_ms() < deadline) {
            ready = !sway_version(desktop->swaysock, int(deadline - now_ms())).empty();
            if (!ready && (errno != ECONNREFUSED || wayland_desktop_ended(*desktop)))
                break;
            if (!ready)
                sched_yield();
        }
    }
    SwayIpc ipc{-1, -1};
    if (ready)
        awaited = "sway's answer to a subscription and an exec";
    ready = ready && sway_ipc_open(&ipc, desktop->swaysock, int(deadline - now_ms())) &&
        sway_command(&ipc, "exec sh " + announce);
    if (ready)
        awaited = "the file kova-test-session that sway's exec writes";
    ready = ready &&
        !wayland_desktop_await_entry(*desktop,
                                     [](const std::string& name) { return name == SESSION_FILE; },
                                     deadline)
             .empty();
    if (ready) {
        awaited = "in kova-test-session, the WAYLAND_DISPLAY whose socket accepted";
        std::ifstream session(desktop->runtime_dir + "/" + SESSION_FILE);
        std::string wayland_display;
        std::getline(session, wayland_display);
        std::getline(session, desktop->x_display);
        ready = wayland_display == desktop->wayland_display;
        // sway leaves DISPLAY empty when Xwayland's set-up fails, for one
        // when wlroots finds none of the display numbers :0 to :32 free: the
        // abstract sockets it tries are the network namespace's, shared with
        // every X server of the host.
        if (ready)
            awaited = "DISPLAY (\":N\") in kova-test-session: no Xwayland display";
        ready = ready && desktop->x_display.size() > 1 && desktop->x_display[0] == ':';
    }
    // Windows go to the focused workspace: one must be there.
    if (ready)
        awaited = "a focused workspace";
    ready = ready && sway_wait(&ipc, int(deadline - now_ms()), awaited,
                               [&] { return !sway_focused_workspace(&ipc).empty(); });
    sway_ipc_close(&ipc);
    if (!ready)
        fprintf(stderr, "sway did not start: no %s after %lld ms (of %d)%s; its log:\n%s\n",
                awaited.c_str(), (long long)(now_ms() - begun), START_TIMEOUT_MS,
                wayland_desktop_ended(*desktop) ? ", sway ended" : "",
                wayland_desktop_log(*desktop).c_str());
    return ready;
}

}  // namespace

bool sway_desktop_start(SwayDesktop* desktop)
{
    *desktop = {};
    if (start(desktop))
        return true;
    sway_desktop_stop(desktop);
    return false;
}

void sway_desktop_stop(SwayDesktop* desktop)
{
    std::string x_display = desktop->x_display;
    pid_t sway = desktop->compositor;
    if (wayland_desktop_stop(desktop))
        remove_x_leftovers(x_display, sway);
    *desktop = {};
}

bool session_program_start(SessionProgram* program,
                           const std::vector<std::string>& argv,
                           const std::vector<std::string>& variables)
{
    *program = {0, -1, -1, ""};
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    program->pid = spawn_as_session_user(argv, variables, in[0], out[1], -1, false);
    close(in[0]);
    close(out[1]);
    program->input = in[1];
    program->output = out[0];
    if (program->pid <= 0) {
        session_program_stop(program);
        return false;
    }
    return true;
}

bool session_program_await(SessionProgram* program, const std::string& line,
                           int timeout_ms)
{
    int64_t start = now_ms();
    int64_t deadline = start + timeout_ms;
    for (;;) {
        size_t end;
        while ((end = program->heard.find('\n')) != std::string::npos) {
            std::string got = program->heard.substr(0, end);
            program->heard.erase(0, end + 1);
            if (got == line)
                return true;
        }
        int64_t left = deadline - now_ms();
        pollfd readable{program->output, POLLIN, 0};
        bool ended = program->output < 0;
        if (!ended && left > 0 && poll(&readable, 1, int(left)) == 1) {
            char buffer[512];
            ssize_t got = read(program->output, buffer, sizeof buffer);
            if (got > 0) {
                program->heard.append(buffer, size_t(got));
                continue;
            }
            close(program->output);
            program->output = -1;
            ended = true;
        }
        // Its name while it is not reaped yet, which is until it is stopped.
        std::string name;
        std::ifstream(("/proc/" + std::to_string(program->pid) + "/comm").c_str()) >> name;
        fprintf(stderr, "session_program_await: no line \"%s\" from %s (pid %d) after %lld ms (of %d)%s\n",
                line.c_str(), name.empty() ? "the program" : name.c_str(), int(program->pid),
                (long long)(now_ms() - start), timeout_ms,
                ended ? ": its output ended" : "");
        return false;
    }
}

void session_program_stop(SessionProgram* program)
{
    if (program->input >= 0)
        close(program->input);
    program->input = -1;
    if (program->pid > 0) {
        int exited = pidfd_of(program->pid);
        pollfd gone{exited, POLLIN, 0};
        if (exited < 0 || poll(&gone, 1, STOP_TIMEOUT_MS) != 1)
            kill(program->pid, SIGKILL);
        if (exited >= 0)
            close(exited);
        waitpid(program->pid, nullptr, 0);
    }
    program->pid = 0;
    if (program->output >= 0)
        close(program->output);
    program->output = -1;
}

void use_wayland_session(const std::string& runtime_dir, const std::string& wayland_display,
                         const std::string& bus_address)
{
    for (const char* name : {"DISPLAY", "WINDOWID", "SWAYSOCK", "I3SOCK", "WAYLAND_SOCKET",
                             "XDG_CURRENT_DESKTOP"})
        unsetenv(name);
    setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
    setenv("WAYLAND_DISPLAY", wayland_display.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), 1);
}

namespace {

std::string session_fifo(const std::string& directory, const char* name)
{
    std::string path = directory + "/" + name;
    unlink(path.c_str());
    if (mkfifo(path.c_str(), 0600) != 0 ||
        chown(path.c_str(), session_uid(), session_gid()) != 0)
        return "";
    return path;
}

}  // namespace

bool kova_cue_open(KovaCue* cue, const std::string& directory)
{
    cue->go = session_fifo(directory, "go");
    cue->done = session_fifo(directory, "done");
    cue->go_fd = cue->go.empty() ? -1 : open(cue->go.c_str(), O_RDWR | O_CLOEXEC);
    cue->done_fd =
        cue->done.empty() ? -1 : open(cue->done.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    return cue->go_fd >= 0 && cue->done_fd >= 0;
}

std::string kova_cue_run(KovaCue* cue, int timeout_ms)
{
    if (write(cue->go_fd, "go\n", 3) != 3) {
        fprintf(stderr, "kova_cue_run: cannot write go to %s\n", cue->go.c_str());
        return "";
    }
    pollfd readable{cue->done_fd, POLLIN, 0};
    if (poll(&readable, 1, timeout_ms) != 1) {
        fprintf(stderr, "kova_cue_run: no exit status of kova in %s after %d ms\n",
                cue->done.c_str(), timeout_ms);
        return "";
    }
    char buffer[16];
    ssize_t got = read(cue->done_fd, buffer, sizeof buffer);
    return std::string(buffer, size_t(got > 0 ? got : 0));
}

void kova_cue_close(KovaCue* cue)
{
    for (int* fd : {&cue->go_fd, &cue->done_fd}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

namespace {

constexpr int X_ATTEMPTS = 3;     // makings of the X window, see sway_x_window_start
constexpr int X_SHOWN_MS = 5000;  // for sway to list it once managed

// Xwayland starts for its first client, and the window manager of
// wlroots 0.20 (sway 1.12's) waits for replies as it sets itself up:
// the events of that client's first window come in meanwhile and stay
// in xcb's queue, unhandled until some other event wakes the WM (the
// nudges of kova-test-x do). Handled that late, the window is paired
// with its Wayland surface after Xwayland's first commit on it, and
// sway never showed it, nudged or drawn again. So a throwaway window
// comes first, managed and closed again, as on a desktop whose Xwayland
// has served a client before.
bool xwayland_warmed_up(const SwayDesktop& desktop, const std::string& kova_test_x)
{
    SessionProgram warm_up;
    bool managed = session_program_start(&warm_up, {kova_test_x, "windows", "Xwayland warm-up"},
                                         {"DISPLAY=" + desktop.x_display}) &&
        session_program_await(&warm_up, "ready", START_TIMEOUT_MS);
    session_program_stop(&warm_up);
    return managed;
}

}  // namespace

// The X window, made again while sway does not list it: Xwayland may pair
// a window with its Wayland surface, over the X connection, only after its
// first buffer came over the Wayland one (a race of the two sockets that a
// loaded machine loses now and then), and wlroots then never maps the
// surface. A window made anew runs the race again. Each try is written to
// stderr.
bool sway_x_window_start(const SwayDesktop& desktop, SwayIpc* ipc,
                         const std::string& kova_test_x, const std::string& title,
                         SessionProgram* window, int64_t* id, std::string* why)
{
    *why = "the Xwayland warm-up's window was not managed";
    if (kova_test_x.empty() || !xwayland_warmed_up(desktop, kova_test_x))
        return false;
    for (int attempt = 1; attempt <= X_ATTEMPTS; attempt++) {
        if (attempt > 1) {
            fprintf(stderr, "sway did not show the X window; making it again (try %d of %d)\n",
                    attempt, X_ATTEMPTS);
            session_program_stop(window);
        }
        *why = "kova-test-x did not say ready (no WM_STATE from sway's Xwayland WM?)";
        if (!session_program_start(window, {kova_test_x, "windows", "--wm-name-only", title},
                                   {"DISPLAY=" + desktop.x_display}) ||
            !session_program_await(window, "ready", START_TIMEOUT_MS))
            return false;
        *why = "sway did not list the X window, made " + std::to_string(X_ATTEMPTS) + " times";
        bool listed = sway_wait(ipc, X_SHOWN_MS, "the X window", [&] {
            std::vector<SwayView> views;
            sway_views(ipc, &views);
            for (const SwayView& view : views)
                if (view.name == title)
                    return (*id = view.id), true;
            return false;
        });
        if (listed)
            return true;
    }
    return false;
}
