// The headless KWin of the tests. Every wait is on the desktop itself: the
// bus's printed pid, the socket's appearance, a Wayland round trip.
#include "tests/support/kwin_test_desktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wayland-client.h>

namespace {

constexpr int START_TIMEOUT_MS = 20000;
const char SOCKET_NAME[] = "kova-kwin";

int64_t now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool is_socket(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Waits until path is a socket; false when the process behind (its pidfd
// exited) ends first or the deadline passes. watch sees the directory.
bool await_socket(int watch, int exited, const std::string& path, int64_t deadline)
{
    for (;;) {
        if (is_socket(path))
            return true;
        pollfd ready[2] = {{watch, POLLIN, 0}, {exited, POLLIN, 0}};
        int64_t left = deadline - now_ms();
        if (left <= 0 || poll(ready, 2, int(left)) <= 0 || ready[1].revents)
            return false;
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
    }
}

void sync_done(void* data, wl_callback*, uint32_t)
{
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener SYNC_LISTENER = {sync_done};

// The compositor at path answers a registry round trip by the deadline.
bool answers(const std::string& path, int64_t deadline)
{
    wl_display* display = wl_display_connect(path.c_str());
    if (!display)
        return false;
    wl_registry* registry = wl_display_get_registry(display);
    bool answered = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &SYNC_LISTENER, &answered);
    while (!answered) {
        if (wl_display_dispatch_pending(display) < 0 || wl_display_flush(display) < 0)
            break;
        pollfd socket{wl_display_get_fd(display), POLLIN, 0};
        int64_t left = deadline - now_ms();
        if (left <= 0 || poll(&socket, 1, int(left)) != 1 ||
            wl_display_dispatch(display) < 0)
            break;
    }
    wl_callback_destroy(callback);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered;
}

// The line a program writes into the FIFO at path (opened here before it
// starts), by the deadline; "" when none comes.
std::string await_line(int fifo, int64_t deadline)
{
    std::string heard;
    while (heard.find('\n') == std::string::npos) {
        pollfd readable{fifo, POLLIN, 0};
        int64_t left = deadline - now_ms();
        if (left <= 0 || poll(&readable, 1, int(left)) != 1)
            return "";
        char buffer[256];
        ssize_t got = read(fifo, buffer, sizeof buffer);
        if (got > 0)
            heard.append(buffer, size_t(got));
        else if (got == 0 && !(readable.revents & POLLIN))
            return "";  // the writer closed without a line
    }
    return heard.substr(0, heard.find('\n'));
}

bool owned_by_session_user(const std::string& path, mode_t mode)
{
    return chmod(path.c_str(), mode) == 0 &&
        chown(path.c_str(), SESSION_UID, SESSION_GID) == 0;
}

bool start(KwinDesktop* desktop, bool xwayland)
{
    char pattern[] = "/tmp/kova-kwin-XXXXXX";
    if (!x11_socket_folder_ready() || !mkdtemp(pattern))
        return false;
    desktop->directory = pattern;
    desktop->runtime_dir = desktop->directory + "/run";
    std::string applications = desktop->directory + "/.local/share/applications";
    std::error_code error;
    std::filesystem::create_directories(applications, error);
    // KWin writes its configuration and caches under HOME.
    for (const std::string& dir :
         {desktop->directory, desktop->directory + "/.local",
          desktop->directory + "/.local/share", applications})
        if (error || !owned_by_session_user(dir, 0755))
            return false;
    // Two virtual desktops, so that a switch has one to go back to.
    std::string config = desktop->directory + "/.config";
    if (mkdir(config.c_str(), 0755) != 0 || !owned_by_session_user(config, 0755))
        return false;
    std::ofstream(config + "/kwinrc") << "[Desktops]\nNumber=2\nRows=1\n";
    if (!owned_by_session_user(config + "/kwinrc", 0644))
        return false;
    if (mkdir(desktop->runtime_dir.c_str(), 0700) != 0 ||
        !owned_by_session_user(desktop->runtime_dir, 0700))
        return false;
    desktop->bus_address = "unix:path=" + desktop->runtime_dir + "/bus";
    desktop->wayland_display = SOCKET_NAME;
    int64_t deadline = now_ms() + START_TIMEOUT_MS;

    // The bus prints its pid once it listens.
    if (!session_program_start(&desktop->bus,
                               {"dbus-daemon", "--session", "--nofork", "--print-pid",
                                "--address=" + desktop->bus_address},
                               kwin_session_variables(*desktop)) ||
        !session_program_await(&desktop->bus, std::to_string(desktop->bus.pid),
                               int(deadline - now_ms())))
        return false;

    // The Debian binary carries a file capability that an unprivileged
    // container refuses to exec; a copy has none.
    std::string kwin = kwin_desktop_program(*desktop, "/usr/bin/kwin_wayland",
                                            "kwin_wayland", false);
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (kwin.empty() || watch < 0 ||
        inotify_add_watch(watch, desktop->runtime_dir.c_str(), IN_CREATE) < 0) {
        if (watch >= 0)
            close(watch);
        return false;
    }
    std::vector<std::string> variables = kwin_session_variables(*desktop);
    variables.pop_back();  // KWin makes the socket that WAYLAND_DISPLAY names
    for (const char* variable : {"QT_QPA_PLATFORM=offscreen", "KWIN_COMPOSE=Q",
                                 "LIBGL_ALWAYS_SOFTWARE=1"})
        variables.push_back(variable);
    variables.push_back("KOVA_KWIN_LOG=" + desktop->directory + "/kwin.log");
    std::vector<std::string> argv = {
        "sh", "-c", "exec \"$0\" \"$@\" > \"$KOVA_KWIN_LOG\" 2>&1", kwin, "--virtual",
        "--width", "1280", "--height", "800", "--no-lockscreen",
        "--no-global-shortcuts", "--no-kactivities", "--socket", SOCKET_NAME};
    // KWin runs the programs it is given once its Xwayland is ready, with
    // that DISPLAY; this one writes it into a FIFO held open here.
    int x_fifo = -1;
    if (xwayland) {
        std::string path = desktop->directory + "/x-display";
        if (mkfifo(path.c_str(), 0600) != 0 || !owned_by_session_user(path, 0600) ||
            (x_fifo = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            close(watch);
            return false;
        }
        argv.push_back("--xwayland");
        argv.push_back("sh -c 'echo \"$DISPLAY\" > " + path + "'");
    }
    bool ready = session_program_start(&desktop->kwin, argv, variables);
    int exited = ready ? int(syscall(SYS_pidfd_open, desktop->kwin.pid, 0)) : -1;
    std::string socket = desktop->runtime_dir + "/" + SOCKET_NAME;
    ready = exited >= 0 && await_socket(watch, exited, socket, deadline);
    // The socket's file appears as KWin binds it, a moment before it
    // listens: a refused connect until then is tried again, while KWin
    // lives and the deadline allows.
    bool answered = false;
    while (ready && !answered && now_ms() < deadline) {
        answered = answers(socket, deadline);
        pollfd gone{exited, POLLIN, 0};
        if (!answered && (errno != ECONNREFUSED || poll(&gone, 1, 0) != 0))
            break;
        if (!answered)
            sched_yield();
    }
    ready = ready && answered;
    if (ready && xwayland) {
        desktop->x_display = await_line(x_fifo, deadline);
        ready = desktop->x_display.size() > 1 && desktop->x_display[0] == ':';
    }
    if (x_fifo >= 0)
        close(x_fifo);
    if (exited >= 0)
        close(exited);
    close(watch);
    if (!ready) {
        std::ifstream log(desktop->directory + "/kwin.log");
        std::stringstream text;
        text << log.rdbuf();
        fprintf(stderr, "KWin did not start; its log:\n%s\n", text.str().c_str());
    }
    return ready;
}

}  // namespace

bool kwin_desktop_start(KwinDesktop* desktop, bool xwayland)
{
    *desktop = {};
    desktop->bus = {0, -1, -1, ""};
    desktop->kwin = {0, -1, -1, ""};
    if (start(desktop, xwayland))
        return true;
    kwin_desktop_stop(desktop);
    return false;
}

void kwin_desktop_stop(KwinDesktop* desktop)
{
    for (SessionProgram* program : {&desktop->kwin, &desktop->bus}) {
        if (program->pid > 0) {
            kill(program->pid, SIGCONT);
            kill(program->pid, SIGTERM);
        }
        session_program_stop(program);
    }
    if (!desktop->directory.empty()) {
        std::error_code error;
        std::filesystem::remove_all(desktop->directory, error);
    }
    *desktop = {};
}

std::vector<std::string> kwin_session_variables(const KwinDesktop& desktop)
{
    return {"XDG_RUNTIME_DIR=" + desktop.runtime_dir, "HOME=" + desktop.directory,
            "DBUS_SESSION_BUS_ADDRESS=" + desktop.bus_address,
            "WAYLAND_DISPLAY=" + desktop.wayland_display};
}

std::string kwin_desktop_program(const KwinDesktop& desktop, const std::string& path,
                                 const std::string& name, bool granted)
{
    std::string copy = desktop.directory + "/" + name;
    if (!copy_program(path, copy))
        return "";
    if (granted) {
        std::string entry =
            desktop.directory + "/.local/share/applications/" + name + ".desktop";
        std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=" << name
                             << "\nExec=" << copy << "\nNoDisplay=true\n"
                             << "X-KDE-Wayland-Interfaces=org_kde_plasma_window_management\n";
        if (chmod(entry.c_str(), 0644) != 0)
            return "";
    }
    return copy;
}

// How many scripts KWin has loaded: each is an object "/N" of its D-Bus
// (the test's KWin loads none of its own). -1 when KWin does not answer.
int kwin_scripts_loaded()
{
    ProgramRun run = run_as_session_user(
        {"dbus-send", "--session", "--print-reply=literal", "--dest=org.kde.KWin", "/",
         "org.freedesktop.DBus.Introspectable.Introspect"},
        5000);
    if (run.exit_code != 0)
        return -1;
    int count = 0;
    const std::string node = "<node name=\"";
    for (size_t at = run.out.find(node); at != std::string::npos;
         at = run.out.find(node, at + 1)) {
        size_t name = at + node.size();
        size_t end = run.out.find('"', name);
        if (end != std::string::npos && end > name &&
            run.out.find_first_not_of("0123456789", name) == end)
            count++;
    }
    return count;
}

// The script files of kova ("kova-*.js") in the runtime directory.
std::vector<std::string> kwin_script_files(const KwinDesktop& desktop)
{
    std::vector<std::string> found;
    if (DIR* dir = opendir(desktop.runtime_dir.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.rfind("kova-", 0) == 0 && name.size() > 3 &&
                name.compare(name.size() - 3, 3, ".js") == 0)
                found.push_back(name);
        }
        closedir(dir);
    }
    return found;
}
