// The headless GNOME Shell of the tests. Every wait is on the desktop
// itself: the buses' printed pids, the extension's answer.
#include "tests/support/gnome_test_desktop.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

constexpr int START_TIMEOUT_MS = 30000;
constexpr int CALL_TIMEOUT_MS = 5000;
const char SOCKET_NAME[] = "kova-gnome";
const char KOVA_UUID[] = "kova@kova.invalid";
const char TEST_UUID[] = "kova-test@kova.invalid";

// Both buses: no service is activated, so nothing outlives the test; any
// user may connect, so that the test itself (root) may call the shell.
const char BUS_CONFIG[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:tmpdir=/tmp</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow user=\"*\"/>\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

// Both extensions on, two fixed workspaces, so that a window has another
// one to be on.
const char SETTINGS[] =
    "[org/gnome/shell]\n"
    "enabled-extensions=['kova@kova.invalid', 'kova-test@kova.invalid']\n"
    "[org/gnome/mutter]\n"
    "dynamic-workspaces=false\n"
    "[org/gnome/desktop/wm/preferences]\n"
    "num-workspaces=2\n";

const char TEST_EXTENSION_DIR[] = KOVA_GNOME_TEST_EXTENSION_DIR;

int64_t now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool owned_by_session_user(const std::string& path)
{
    return chown(path.c_str(), SESSION_UID, SESSION_GID) == 0;
}

// Makes the directories of path under base, each the session user's.
bool session_directories(const std::string& base, const std::string& path)
{
    std::string at = base;
    std::stringstream names(path);
    for (std::string name; std::getline(names, name, '/');) {
        at += "/" + name;
        if ((mkdir(at.c_str(), 0755) != 0 && errno != EEXIST) || !owned_by_session_user(at))
            return false;
    }
    return true;
}

bool session_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
    return chmod(path.c_str(), 0644) == 0 && owned_by_session_user(path);
}

// A copy of an extension's folder as HOME's extension of that uuid.
bool install_extension(const std::string& home, const std::string& from, const char* uuid)
{
    std::string to = home + "/.local/share/gnome-shell/extensions/" + uuid;
    if (!session_directories(home, std::string(".local/share/gnome-shell/extensions/") + uuid))
        return false;
    for (const char* name : {"extension.js", "metadata.json"}) {
        std::ifstream source(from + "/" + name, std::ios::binary);
        std::stringstream text;
        text << source.rdbuf();
        if (!source || !session_file(to + "/" + name, text.str()))
            return false;
    }
    return true;
}

// A dbus-daemon on address, ready once it printed its pid.
bool start_bus(SessionProgram* bus, const std::string& config, const std::string& address,
               const std::vector<std::string>& variables, int64_t deadline)
{
    return session_program_start(bus,
                                 {"dbus-daemon", "--config-file=" + config, "--nofork",
                                  "--print-pid", "--address=" + address},
                                 variables) &&
        session_program_await(bus, std::to_string(bus->pid), int(deadline - now_ms()));
}

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The display and -auth file of the Xwayland that the shell started: its
// child process of that name.
void read_xwayland(GnomeDesktop* desktop)
{
    DIR* processes = opendir("/proc");
    if (!processes)
        return;
    while (dirent* entry = readdir(processes)) {
        std::string dir = std::string("/proc/") + entry->d_name;
        std::string stat = read_file(dir + "/stat");
        size_t close = stat.rfind(')');
        if (stat.find("(Xwayland)") == std::string::npos || close == std::string::npos)
            continue;
        int parent = 0;
        char state = 0;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) != 2 ||
            parent != desktop->shell.pid)
            continue;
        std::vector<std::string> words;
        std::string cmdline = read_file(dir + "/cmdline");
        for (size_t at = 0; at < cmdline.size();) {
            size_t end = cmdline.find('\0', at);
            if (end == std::string::npos)
                end = cmdline.size();
            words.push_back(cmdline.substr(at, end - at));
            at = end + 1;
        }
        for (size_t i = 1; i < words.size(); i++) {
            if (words[i].size() > 1 && words[i][0] == ':')
                desktop->x_display = words[i];
            if (words[i] == "-auth" && i + 1 < words.size())
                desktop->x_authority = words[i + 1];
        }
    }
    closedir(processes);
}

bool start(GnomeDesktop* desktop, const std::string& extensions_dir)
{
    char pattern[] = "/tmp/kova-gnome-XXXXXX";
    if (!x11_socket_folder_ready() || !mkdtemp(pattern))
        return false;
    desktop->directory = pattern;
    desktop->runtime_dir = desktop->directory + "/run";
    const std::string& home = desktop->directory;
    std::string config = desktop->directory + "/bus.conf";
    if (chmod(pattern, 0755) != 0 || !owned_by_session_user(home) ||
        !session_file(config, BUS_CONFIG) ||
        !session_directories(home, ".config/glib-2.0/settings") ||
        !session_file(home + "/.config/glib-2.0/settings/keyfile", SETTINGS) ||
        !install_extension(home, extensions_dir + "/43/" + KOVA_UUID, KOVA_UUID) ||
        !install_extension(home, TEST_EXTENSION_DIR, TEST_UUID))
        return false;
    if (mkdir(desktop->runtime_dir.c_str(), 0700) != 0 ||
        !owned_by_session_user(desktop->runtime_dir))
        return false;
    desktop->bus_address = "unix:path=" + desktop->runtime_dir + "/bus";
    std::string system_address = "unix:path=" + desktop->runtime_dir + "/system-bus";
    desktop->wayland_display = SOCKET_NAME;
    int64_t deadline = now_ms() + START_TIMEOUT_MS;

    std::vector<std::string> variables = gnome_session_variables(*desktop);
    variables.pop_back();  // the shell makes the socket that WAYLAND_DISPLAY names
    if (!start_bus(&desktop->bus, config, desktop->bus_address, variables, deadline) ||
        !start_bus(&desktop->system_bus, config, system_address, variables, deadline))
        return false;

    for (const char* variable : {"LIBGL_ALWAYS_SOFTWARE=1", "GSETTINGS_BACKEND=keyfile",
                                 "NO_AT_BRIDGE=1", "GTK_A11Y=none"})
        variables.push_back(variable);
    variables.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + system_address);
    variables.push_back("KOVA_GNOME_LOG=" + desktop->directory + "/shell.log");
    bool ready = session_program_start(
        &desktop->shell,
        {"sh", "-c", "exec \"$0\" \"$@\" > \"$KOVA_GNOME_LOG\" 2>&1", "gnome-shell",
         "--headless", "--wayland", "--virtual-monitor", "1280x800", "--wayland-display",
         SOCKET_NAME},
        variables);

    int exited = ready ? int(syscall(SYS_pidfd_open, desktop->shell.pid, 0)) : -1;
    ready = exited >= 0;
    // The shell owns its bus name early and loads the extensions later:
    // the name is waited for by gdbus, the extension's List by asking it.
    std::vector<std::string> as_user = variables;
    as_user.push_back("WAYLAND_DISPLAY=" + desktop->wayland_display);
    int left_s = int((deadline - now_ms()) / 1000);
    ready = ready &&
        run_as_session_user({"env", "-i", "DBUS_SESSION_BUS_ADDRESS=" + desktop->bus_address,
                                   "gdbus", "wait", "--session", "--timeout",
                                   std::to_string(left_s), "org.gnome.Shell"},
                                  int(deadline - now_ms()))
                .exit_code == 0;
    bool answered = false;
    while (ready && !answered && now_ms() < deadline) {
        ProgramRun run = run_as_session_user(
            {"env", "-i", "DBUS_SESSION_BUS_ADDRESS=" + desktop->bus_address, "gdbus", "call",
             "--session", "--dest", "org.gnome.Shell", "--object-path", "/invalid/kova/Windows",
             "--method", "invalid.kova.Windows.List"},
            CALL_TIMEOUT_MS);
        answered = run.exit_code == 0;
        pollfd gone{exited, POLLIN, 0};
        ready = poll(&gone, 1, 0) == 0;
    }
    if (exited >= 0)
        close(exited);
    ready = ready && answered;
    if (ready)
        read_xwayland(desktop);
    if (!ready)
        fprintf(stderr, "GNOME Shell did not start with kova's extension; its log:\n%s\n",
                read_file(desktop->directory + "/shell.log").c_str());
    return ready;
}

void remove_x_leftovers(const std::string& display, pid_t shell)
{
    if (display.size() < 2)
        return;
    std::string number = display.substr(1);
    std::string lock = "/tmp/.X" + number + "-lock";
    long owner = 0;
    std::ifstream(lock) >> owner;
    if (owner != shell)
        return;
    unlink(("/tmp/.X11-unix/X" + number).c_str());
    unlink(lock.c_str());
}

}  // namespace

bool gnome_desktop_start(GnomeDesktop* desktop, const std::string& extensions_dir)
{
    *desktop = {};
    desktop->bus = {0, -1, -1, ""};
    desktop->system_bus = {0, -1, -1, ""};
    desktop->shell = {0, -1, -1, ""};
    if (start(desktop, extensions_dir))
        return true;
    gnome_desktop_stop(desktop);
    return false;
}

void gnome_desktop_stop(GnomeDesktop* desktop)
{
    pid_t shell = desktop->shell.pid;
    for (SessionProgram* program : {&desktop->shell, &desktop->bus, &desktop->system_bus}) {
        if (program->pid > 0) {
            kill(program->pid, SIGCONT);
            kill(program->pid, SIGTERM);
        }
        session_program_stop(program);
    }
    // A shell killed leaves its X display's lock and socket behind.
    if (shell > 0)
        remove_x_leftovers(desktop->x_display, shell);
    if (!desktop->directory.empty()) {
        std::error_code error;
        std::filesystem::remove_all(desktop->directory, error);
    }
    *desktop = {};
}

std::vector<std::string> gnome_session_variables(const GnomeDesktop& desktop)
{
    return {"XDG_RUNTIME_DIR=" + desktop.runtime_dir, "HOME=" + desktop.directory,
            "DBUS_SESSION_BUS_ADDRESS=" + desktop.bus_address,
            "WAYLAND_DISPLAY=" + desktop.wayland_display};
}

std::string gnome_desktop_file(const GnomeDesktop& desktop, const std::string& path)
{
    std::string copy = desktop.directory + "/" + path.substr(path.rfind('/') + 1);
    return copy_program(path, copy) ? copy : "";
}

bool gnome_list(std::vector<ListedWindow>* windows)
{
    windows->clear();
    ProgramRun run = run_as_session_user(
        {"gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
         "/invalid/kova/Windows", "--method", "invalid.kova.Windows.List"},
        CALL_TIMEOUT_MS);
    if (run.exit_code != 0)
        return false;
    // "('[[1,\"title\",7,false,true,\"normal\",false],...]',)": JSON text
    // in a string; the tests' titles hold no quotes.
    static const std::regex WINDOW(
        "\\[(\\d+),\"([^\"]*)\",(\\d+),(true|false),(true|false),\"([^\"]*)\","
        "(true|false)\\]");
    for (std::sregex_iterator at(run.out.begin(), run.out.end(), WINDOW), end; at != end; ++at) {
        const std::smatch& match = *at;
        windows->push_back({unsigned(std::stoul(match[1])), match[2], unsigned(std::stoul(match[3])),
                            match[4] == "true", match[5] == "true", match[6], match[7] == "true"});
    }
    return true;
}

std::string gnome_test_call(const std::string& method, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                                     "--object-path", "/invalid/kova/Test", "--method",
                                     "invalid.kova.Test." + method};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ProgramRun run = run_as_session_user(argv, CALL_TIMEOUT_MS);
    // "(true,)\n"
    if (run.exit_code != 0 || run.out.size() < 4 || run.out.compare(0, 1, "(") != 0)
        return "";
    size_t end = run.out.rfind(",)");
    return end == std::string::npos ? "" : run.out.substr(1, end - 1);
}
