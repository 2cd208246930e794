// The headless GNOME Shell of the tests. Every wait is on the desktop
// itself: the buses' printed pids, the extensions' answers and states.
#include "tests/support/gnome_test_desktop.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/now_ms.h"

namespace {

constexpr int START_TIMEOUT_MS = 30000;
// A shell that ends during its start, before it loaded the extensions,
// is started once more: mutter may end so while other desktops start
// beside it.
constexpr int START_ATTEMPTS = 2;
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
// one to be on; the shell's own settings first, so that a line may be put
// in after them.
const char SHELL_SETTINGS[] =
    "[org/gnome/shell]\n"
    "enabled-extensions=['kova@kova.invalid', 'kova-test@kova.invalid']\n";
const char VERSION_CHECK_OFF[] = "disable-extension-version-validation=true\n";
const char WORKSPACE_SETTINGS[] =
    "[org/gnome/mutter]\n"
    "dynamic-workspaces=false\n"
    "[org/gnome/desktop/wm/preferences]\n"
    "num-workspaces=2\n";

const char KOVA_EXTENSION_DIR[] = KOVA_GNOME_EXTENSION_DIR;
const char TEST_EXTENSION_DIR[] = KOVA_GNOME_TEST_EXTENSION_DIR;

bool owned_by_session_user(const std::string& path)
{
    return chown(path.c_str(), session_uid(), session_gid()) == 0;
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

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return file ? text.str() : "";
}

// A copy of an extension's folder as HOME's extension of that uuid; its
// metadata's shell-version list replaced by versions when that is not
// empty (a JSON array's text).
bool install_extension(const std::string& home, const std::string& from, const char* uuid,
                       const std::string& versions = "")
{
    std::string to = home + "/.local/share/gnome-shell/extensions/" + uuid;
    if (!session_directories(home, std::string(".local/share/gnome-shell/extensions/") + uuid))
        return false;
    for (const char* name : {"extension.js", "metadata.json"}) {
        std::string text = read_file(from + "/" + name);
        if (!versions.empty() && std::string(name) == "metadata.json")
            text = std::regex_replace(text, std::regex("\"shell-version\": *\\[[^\\]]*\\]"),
                                      "\"shell-version\": " + versions);
        if (text.empty() || !session_file(to + "/" + name, text))
            return false;
    }
    return true;
}

// The metadata's shell-version list of an extension that lists only the
// major version before that of the gnome-shell on PATH: "[\"47\"]" for
// GNOME Shell 48; "" when its version cannot be read.
std::string versions_before_this_shell()
{
    ProgramRun run = run_program_for({"gnome-shell", "--version"}, CALL_TIMEOUT_MS);
    std::smatch major;
    if (run.exit_code != 0 || !std::regex_search(run.out, major, std::regex("GNOME Shell (\\d+)")))
        return "";
    return "[\"" + std::to_string(std::stoi(major[1]) - 1) + "\"]";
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
        desktop->xwayland = pid_t(atoi(entry->d_name));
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

// A call on the session bus at address to the shell, by gdbus as the
// session's user: its output ("(...,)\n"), "" when it failed.
std::string shell_call(const std::string& address, const std::vector<std::string>& call)
{
    std::vector<std::string> argv = {"env", "-i", "DBUS_SESSION_BUS_ADDRESS=" + address,
                                     "gdbus", "call", "--session", "--dest", "org.gnome.Shell"};
    argv.insert(argv.end(), call.begin(), call.end());
    ProgramRun run = run_as_session_user(argv, CALL_TIMEOUT_MS);
    return run.exit_code == 0 ? run.out : "";
}

// The tests' extension answers: it is enabled, and so every extension has
// been loaded, kova's included.
bool test_extension_answers(const GnomeDesktop& desktop)
{
    return !shell_call(desktop.bus_address, {"--object-path", "/invalid/kova/Test", "--method",
                                             "invalid.kova.Test.ActiveWorkspace"})
                .empty();
}

// kova's extension's state and error as org.gnome.Shell.Extensions gives
// them: "({'uuid': <'kova@kova.invalid'>, ..., 'state': <4.0>, ...
// 'error': <'...'>, ...},)"; false when it did not answer.
bool read_kova_state(GnomeDesktop* desktop)
{
    std::string info = shell_call(desktop->bus_address,
                                  {"--object-path", "/org/gnome/Shell", "--method",
                                   "org.gnome.Shell.Extensions.GetExtensionInfo", KOVA_UUID});
    std::smatch state, error;
    if (!std::regex_search(info, state, std::regex("'state': <(\\d+)")))
        return false;
    desktop->kova_state = std::stoi(state[1]);
    desktop->kova_error.clear();
    if (std::regex_search(info, error, std::regex("'error': <'([^']*)'>")))
        desktop->kova_error = error[1];
    return true;
}

bool kova_lists(const GnomeDesktop& desktop)
{
    return !shell_call(desktop.bus_address, {"--object-path", "/invalid/kova/Windows",
                                             "--method", "invalid.kova.Windows.List"})
                .empty();
}

// false also when the shell ended, or the wait for its name failed, before
// the deadline (*ended_early).
bool start(GnomeDesktop* desktop, const GnomeStart& how, bool* ended_early)
{
    *ended_early = false;
    char pattern[] = "/tmp/kova-gnome-XXXXXX";
    if (!x11_socket_folder_ready() || !mkdtemp(pattern))
        return false;
    desktop->directory = pattern;
    desktop->runtime_dir = desktop->directory + "/run";
    const std::string& home = desktop->directory;
    std::string config = desktop->directory + "/bus.conf";
    std::string kova_versions = how.kova_out_of_date ? versions_before_this_shell() : "";
    if ((how.kova_out_of_date && kova_versions.empty()) || chmod(pattern, 0755) != 0 ||
        !owned_by_session_user(home) || !session_file(config, BUS_CONFIG) ||
        !session_directories(home, ".config/glib-2.0/settings") ||
        !session_file(home + "/.config/glib-2.0/settings/keyfile",
                      std::string(SHELL_SETTINGS) +
                          (how.version_check_off ? VERSION_CHECK_OFF : "") + WORKSPACE_SETTINGS) ||
        !install_extension(home, KOVA_EXTENSION_DIR, KOVA_UUID, kova_versions) ||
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
    variables.push_back(std::string("KOVA_TEST_OVERVIEW=") + (how.overview ? "shown" : "as-is"));
    bool ready = session_program_start(
        &desktop->shell,
        {"sh", "-c", "exec \"$0\" \"$@\" > \"$KOVA_GNOME_LOG\" 2>&1", "gnome-shell",
         "--headless", "--wayland", "--virtual-monitor", "1280x800", "--wayland-display",
         SOCKET_NAME},
        variables);

    int exited = ready ? int(syscall(SYS_pidfd_open, desktop->shell.pid, 0)) : -1;
    ready = exited >= 0;
    // The shell owns its bus name early and loads the extensions later:
    // the name is waited for by gdbus, the rest by asking, each time while
    // the shell lives.
    int left_s = int((deadline - now_ms()) / 1000);
    std::string failure;
    if (ready) {
        ProgramRun wait = run_as_session_user(
            {"env", "-i", "DBUS_SESSION_BUS_ADDRESS=" + desktop->bus_address, "gdbus", "wait",
             "--session", "--timeout", std::to_string(left_s), "org.gnome.Shell"},
            int(deadline - now_ms()));
        ready = wait.exit_code == 0;
        if (!ready)
            failure = "gdbus wait for its name exited with " + std::to_string(wait.exit_code) +
                ": " + wait.err;
    }
    auto living = [&] {
        pollfd gone{exited, POLLIN, 0};
        return poll(&gone, 1, 0) == 0 && now_ms() < deadline;
    };
    bool loaded = false;
    while (ready && !loaded && (ready = living()))
        loaded = test_extension_answers(*desktop);
    // Enabled, its object answers at once; refused, it stays so.
    bool settled = false;
    while (ready && !settled && (ready = living())) {
        settled = read_kova_state(desktop) &&
            (desktop->kova_state == GNOME_EXTENSION_ENABLED
                 ? kova_lists(*desktop)
                 : desktop->kova_state == GNOME_EXTENSION_ERROR ||
                     desktop->kova_state == GNOME_EXTENSION_OUT_OF_DATE);
    }
    std::smatch version;
    std::string property = ready ? shell_call(desktop->bus_address,
                                              {"--object-path", "/org/gnome/Shell", "--method",
                                               "org.freedesktop.DBus.Properties.Get",
                                               "org.gnome.Shell", "ShellVersion"})
                                 : "";
    if (std::regex_search(property, version, std::regex("<'([^']*)'>")))
        desktop->shell_version = version[1];
    if (exited >= 0) {
        // How it ended, its status left for session_program_stop to reap.
        siginfo_t ended{};
        if (!ready && failure.empty() &&
            waitid(P_PID, id_t(desktop->shell.pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            ended.si_pid != 0)
            failure = ended.si_code == CLD_EXITED
                ? "it exited with " + std::to_string(ended.si_status)
                : "it was ended by signal " + std::to_string(ended.si_status);
        close(exited);
    }
    if (ready)
        read_xwayland(desktop);
    bool expected = desktop->kova_state ==
        (how.kova_out_of_date && !how.version_check_off ? GNOME_EXTENSION_OUT_OF_DATE
                                                        : GNOME_EXTENSION_ENABLED);
    *ended_early = !ready && !failure.empty() && now_ms() < deadline;
    if (!ready)
        fprintf(stderr,
                "GNOME Shell did not start with the tests' extension (%s); its log:\n%s\n",
                failure.empty() ? "its start outlived the deadline" : failure.c_str(),
                read_file(desktop->directory + "/shell.log").c_str());
    else if (!expected)
        fprintf(stderr,
                "GNOME Shell %s gives kova's extension the state %d (error: \"%s\"); "
                "the extension's metadata:\n%s\nthe shell's log:\n%s\n",
                desktop->shell_version.c_str(), desktop->kova_state,
                desktop->kova_error.c_str(),
                read_file(home + "/.local/share/gnome-shell/extensions/" + KOVA_UUID +
                          "/metadata.json")
                    .c_str(),
                read_file(desktop->directory + "/shell.log").c_str());
    return ready;
}

// The lock and socket of the shell's X display, when the shell or its
// Xwayland holds the lock: a shell that died leaves them behind.
void remove_x_leftovers(const std::string& display, pid_t shell, pid_t xwayland)
{
    if (display.size() < 2)
        return;
    std::string number = display.substr(1);
    std::string lock = "/tmp/.X" + number + "-lock";
    long owner = 0;
    std::ifstream(lock) >> owner;
    if (owner <= 0 || (owner != shell && owner != xwayland))
        return;
    unlink(("/tmp/.X11-unix/X" + number).c_str());
    unlink(lock.c_str());
}

// The shell's Xwayland, once the shell has gone: it ends as its Wayland
// connection does; if it is still there after 3 s, SIGKILL. Its pid is
// taken for it only while /proc names that process Xwayland.
void stop_xwayland(pid_t xwayland)
{
    if (xwayland <= 0)
        return;
    int exited = int(syscall(SYS_pidfd_open, xwayland, 0));
    if (exited < 0)
        return;
    pollfd gone{exited, POLLIN, 0};
    std::string stat = read_file("/proc/" + std::to_string(xwayland) + "/stat");
    if (poll(&gone, 1, 3000) == 0 && stat.find("(Xwayland)") != std::string::npos)
        syscall(SYS_pidfd_send_signal, exited, SIGKILL, nullptr, 0);
    close(exited);
}

}  // namespace

std::string gnome_shell_major(const std::string& version)
{
    size_t digits = 0;
    while (digits < version.size() && version[digits] >= '0' && version[digits] <= '9')
        digits++;
    return version.substr(0, digits);
}

bool gnome_desktop_start(GnomeDesktop* desktop, const GnomeStart& how)
{
    for (int attempt = 1;; attempt++) {
        *desktop = {};
        desktop->bus = {0, -1, -1, ""};
        desktop->system_bus = {0, -1, -1, ""};
        desktop->shell = {0, -1, -1, ""};
        bool ended_early = false;
        if (start(desktop, how, &ended_early))
            return true;
        gnome_desktop_stop(desktop);
        if (!ended_early || attempt == START_ATTEMPTS)
            return false;
        fprintf(stderr, "starting GNOME Shell again (try %d of %d)\n", attempt + 1,
                START_ATTEMPTS);
    }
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
        if (program == &desktop->shell)
            stop_xwayland(desktop->xwayland);
    }
    if (shell > 0)
        remove_x_leftovers(desktop->x_display, shell, desktop->xwayland);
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
    return copy_program_into(path, desktop.directory, path.substr(path.rfind('/') + 1));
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

bool gnome_look(GnomeSeen* seen)
{
    *seen = {};
    std::vector<ListedWindow> windows;
    if (!gnome_list(&windows))
        return false;
    for (const ListedWindow& window : windows) {
        if (window.type != "normal")
            continue;
        seen->titles.push_back(window.title);
        if (window.focused)
            seen->focused = window.title;
        if (window.minimized)
            seen->minimized.push_back(window.title);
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
