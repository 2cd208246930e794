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
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <wayland-client.h>

#include "tests/support/now_ms.h"

namespace {

constexpr int START_TIMEOUT_MS = 20000;
constexpr int ASK_TIMEOUT_MS = 5000;
const char SOCKET_NAME[] = "kova-kwin";
const char PLASMA_MENU[] = "/etc/xdg/menus/plasma-applications.menu";
// The monitor's mark: a signal no one else sends.
const char MARK_PATH[] = "/org/kova/Test";
const char MARK_INTERFACE[] = "org.kova.Test";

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

// One line of dbus-monitor's output taken in: a header ("method call
// time=... sender=:1.7 -> destination=org.kde.KWin serial=5 path=...;
// interface=...; member=loadScript") begins a message, each "   string
// \"...\"" line at the top level adds an argument. A message is complete
// once the next header comes, or as soon as it has the arguments that it
// is known to have (a load its path and name, a mark its number).
std::string header_field(const std::string& line, const std::string& name)
{
    size_t at = line.find(" " + name + "=");
    if (at == std::string::npos)
        return "";
    at += name.size() + 2;
    size_t end = line.find_first_of(" ;", at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void message_done(KwinDesktop* desktop)
{
    KwinBusCall& call = desktop->reading;
    if (call.member == "Mark" && call.strings.size() == 1)
        desktop->mark_heard = call.strings[0];
    else if (call.member == "loadScript" && call.strings.size() == 2)
        desktop->script_names.push_back(call.strings[1]);
    if (call.member == "loadScript" || call.member == "start" || call.member == "List" ||
        call.member == "unloadScript" || call.member == "Active")
        desktop->heard.push_back(call);
    call = {};
}

void line_heard(KwinDesktop* desktop, const std::string& line)
{
    KwinBusCall& call = desktop->reading;
    if (!line.empty() && line[0] != ' ') {
        if (!call.member.empty())
            message_done(desktop);
        call.member = header_field(line, "member");
        call.sender = header_field(line, "sender");
        call.destination = header_field(line, "destination");
        if (call.member.empty())
            call.member = "-";
    } else if (line.rfind("   string \"", 0) == 0 && !call.member.empty()) {
        size_t first = line.find('"');
        size_t last = line.rfind('"');
        call.strings.push_back(line.substr(first + 1, last - first - 1));
    }
    size_t complete = call.member == "loadScript"                     ? 2
        : call.member == "Mark" || call.member == "Active" ||
                call.member == "unloadScript"
            ? 1
        : call.member == "List" || call.member == "start"  ? 0
                                                           : SIZE_MAX;
    if (call.strings.size() == complete)
        message_done(desktop);
}

// Reads the monitor's output until done() holds after a line, or the
// deadline passes, or the monitor ends.
template <typename Done>
bool monitor_read(KwinDesktop* desktop, int64_t deadline, Done done)
{
    SessionProgram& monitor = desktop->monitor;
    for (;;) {
        size_t end;
        while ((end = monitor.heard.find('\n')) != std::string::npos) {
            std::string line = monitor.heard.substr(0, end);
            monitor.heard.erase(0, end + 1);
            line_heard(desktop, line);
        }
        if (done())
            return true;
        int64_t left = deadline - now_ms();
        pollfd readable{monitor.output, POLLIN, 0};
        if (monitor.output < 0 || left <= 0 || poll(&readable, 1, int(left)) != 1)
            return false;
        char buffer[4096];
        ssize_t got = read(monitor.output, buffer, sizeof buffer);
        if (got <= 0) {
            close(monitor.output);
            monitor.output = -1;
            return false;
        }
        monitor.heard.append(buffer, size_t(got));
    }
}

bool mark_send(const KwinDesktop& desktop, const std::string& mark)
{
    return run_as_session_user({"dbus-send", "--bus=" + desktop.bus_address, "--type=signal",
                                MARK_PATH, std::string(MARK_INTERFACE) + ".Mark",
                                "string:" + mark},
                               ASK_TIMEOUT_MS)
               .exit_code == 0;
}

// dbus-monitor on the desktop's bus, for the script loads, starts and
// unloads, the scripts' List calls, kwin_active_window's answers and the
// marks; ready once a mark sent after its start comes (marks sent before
// it became a monitor are lost, so each wait is short and a new mark
// follows).
bool monitor_start(KwinDesktop* desktop, int64_t deadline)
{
    if (!session_program_start(
            &desktop->monitor,
            {"dbus-monitor", "--address", desktop->bus_address,
             "type='method_call',interface='org.kde.kwin.Scripting',member='loadScript'",
             "type='method_call',interface='org.kde.kwin.Scripting',member='start'",
             "type='method_call',interface='org.kde.kwin.Scripting',member='unloadScript'",
             "type='method_call',interface='org.kova.KWinScript',member='List'",
             std::string("type='method_call',interface='") + MARK_INTERFACE +
                 "',member='Active'",
             std::string("type='signal',path='") + MARK_PATH + "',interface='" +
                 MARK_INTERFACE + "',member='Mark'"},
            kwin_session_variables(*desktop)))
        return false;
    while (now_ms() < deadline) {
        std::string mark = std::to_string(++desktop->marks);
        int64_t wait = now_ms() + 100 < deadline ? now_ms() + 100 : deadline;
        if (!mark_send(*desktop, mark))
            return false;
        if (monitor_read(desktop, wait, [&] { return desktop->mark_heard == mark; }))
            return true;
        if (desktop->monitor.output < 0)
            return false;
    }
    return false;
}

bool owned_by_session_user(const std::string& path, mode_t mode)
{
    return chmod(path.c_str(), mode) == 0 &&
        chown(path.c_str(), session_uid(), session_gid()) == 0;
}

// KDE Frameworks 6 finds the applications under XDG_DATA_HOME and
// XDG_DATA_DIRS (the .desktop files that grant the window management)
// only through the XDG menu file $XDG_MENU_PREFIX"applications.menu": a
// Plasma session has plasma-applications.menu and XDG_MENU_PREFIX=plasma-,
// a bare kwin_wayland none, and then it grants nothing. The release's
// Plasma menu where it is installed; else a menu of the test's own in its
// HOME's configuration (config), which includes every application.
bool menu_ready(const std::string& config, std::string* prefix)
{
    struct stat status;
    if (stat(PLASMA_MENU, &status) == 0 && S_ISREG(status.st_mode)) {
        *prefix = "plasma-";
        return true;
    }
    prefix->clear();
    std::string menus = config + "/menus";
    if (mkdir(menus.c_str(), 0755) != 0 || !owned_by_session_user(menus, 0755))
        return false;
    std::ofstream(menus + "/applications.menu")
        << "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
           "<Menu>\n"
           "  <Name>Applications</Name>\n"
           "  <DefaultAppDirs/>\n"
           "  <DefaultDirectoryDirs/>\n"
           "  <Include><All/></Include>\n"
           "</Menu>\n";
    return owned_by_session_user(menus + "/applications.menu", 0644);
}

bool start(KwinDesktop* desktop, bool xwayland, bool watch_scripts, bool grants)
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
    std::string menu_prefix;
    if (!menu_ready(config, &menu_prefix))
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
    if (watch_scripts && !monitor_start(desktop, deadline))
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
    if (!menu_prefix.empty())
        variables.push_back("XDG_MENU_PREFIX=" + menu_prefix);
    // Without grants KWin looks for applications in a folder of its own
    // that holds none, in place of HOME's.
    if (!grants) {
        std::string data = desktop->directory + "/refusing-data";
        if (mkdir(data.c_str(), 0755) != 0 || !owned_by_session_user(data, 0755)) {
            close(watch);
            return false;
        }
        variables.push_back("XDG_DATA_HOME=" + data);
    }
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

bool kwin_desktop_start(KwinDesktop* desktop, bool xwayland, bool watch_scripts,
                        bool grants)
{
    *desktop = {};
    desktop->bus = {0, -1, -1, ""};
    desktop->kwin = {0, -1, -1, ""};
    desktop->monitor = {0, -1, -1, ""};
    if (start(desktop, xwayland, watch_scripts, grants))
        return true;
    kwin_desktop_stop(desktop);
    return false;
}

void kwin_desktop_stop(KwinDesktop* desktop)
{
    for (SessionProgram* program : {&desktop->monitor, &desktop->kwin, &desktop->bus}) {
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
    std::string copy = copy_program_into(path, desktop.directory, name);
    if (copy.empty())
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

bool kwin_bus_heard(KwinDesktop* desktop, int timeout_ms)
{
    if (desktop->monitor.pid <= 0)
        return false;
    int64_t deadline = now_ms() + timeout_ms;
    std::string mark = std::to_string(++desktop->marks);
    if (!mark_send(*desktop, mark))
        return false;
    return monitor_read(desktop, deadline, [&] { return desktop->mark_heard == mark; });
}

bool kwin_bus_call_await(KwinDesktop* desktop, const std::string& member, KwinBusCall* call,
                         int timeout_ms)
{
    auto found = [&] {
        for (size_t i = 0; i < desktop->heard.size(); i++)
            if (desktop->heard[i].member == member) {
                *call = desktop->heard[i];
                desktop->heard.erase(desktop->heard.begin() + ptrdiff_t(i));
                return true;
            }
        return false;
    };
    return desktop->monitor.pid > 0 &&
        monitor_read(desktop, now_ms() + timeout_ms, found);
}

std::vector<std::string> kwin_scripts_still_loaded(KwinDesktop* desktop)
{
    if (!kwin_bus_heard(desktop, ASK_TIMEOUT_MS))
        return {"?"};
    std::vector<std::string> loaded;
    for (const std::string& name : desktop->script_names) {
        ProgramRun run = run_as_session_user(
            {"dbus-send", "--bus=" + desktop->bus_address, "--print-reply=literal",
             "--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.isScriptLoaded",
             "string:" + name},
            ASK_TIMEOUT_MS);
        if (run.exit_code != 0 || (run.out.find("boolean true") == std::string::npos &&
                                   run.out.find("boolean false") == std::string::npos))
            return {"?"};
        if (run.out.find("boolean true") != std::string::npos)
            loaded.push_back(name);
    }
    desktop->script_names = loaded;
    return loaded;
}

bool kwin_active_window(KwinDesktop* desktop, const std::string& activate,
                        std::string* caption)
{
    caption->clear();
    if (desktop->monitor.pid <= 0 || activate.find_first_of("\"\\\n") != std::string::npos)
        return false;
    std::string name = "kova-test-look-" + std::to_string(++desktop->looks);
    std::string path = desktop->directory + "/" + name + ".js";
    std::ofstream(path)
        << "var plasma6 = typeof workspace.windowList === \"function\";\n"
           "var wanted = \"" << activate << "\";\n"
           "var list = plasma6 ? workspace.windowList() : workspace.clientList();\n"
           "for (var i = 0; wanted !== \"\" && i < list.length; i++)\n"
           "    if (String(list[i].caption) === wanted) {\n"
           "        if (plasma6)\n"
           "            workspace.activeWindow = list[i];\n"
           "        else\n"
           "            workspace.activeClient = list[i];\n"
           "    }\n"
           "var active = plasma6 ? workspace.activeWindow : workspace.activeClient;\n"
           "callDBus(\"org.freedesktop.DBus\", \"" << MARK_PATH << "\", \"" << MARK_INTERFACE
        << "\", \"Active\", active ? String(active.caption) : \"\");\n"
           "callDBus(\"org.kde.KWin\", \"/Scripting\", \"org.kde.kwin.Scripting\", "
           "\"unloadScript\", \"" << name << "\");\n";
    if (chmod(path.c_str(), 0644) != 0)
        return false;
    for (const std::vector<std::string>& call :
         {std::vector<std::string>{"org.kde.kwin.Scripting.loadScript", "string:" + path,
                                   "string:" + name},
          std::vector<std::string>{"org.kde.kwin.Scripting.start"}}) {
        std::vector<std::string> argv = {"dbus-send", "--bus=" + desktop->bus_address,
                                         "--print-reply", "--dest=org.kde.KWin", "/Scripting"};
        argv.insert(argv.end(), call.begin(), call.end());
        if (run_as_session_user(argv, ASK_TIMEOUT_MS).exit_code != 0)
            return false;
    }
    KwinBusCall answer;
    bool answered = kwin_bus_call_await(desktop, "Active", &answer, ASK_TIMEOUT_MS);
    unlink(path.c_str());
    if (!answered || answer.strings.size() != 1)
        return false;
    *caption = answer.strings[0];
    return true;
}

std::vector<std::string> kwin_scripts_await_unloaded(KwinDesktop* desktop, int timeout_ms)
{
    int64_t deadline = now_ms() + timeout_ms;
    std::vector<std::string> loaded = kwin_scripts_still_loaded(desktop);
    while (!loaded.empty() && now_ms() < deadline)
        loaded = kwin_scripts_still_loaded(desktop);
    return loaded;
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

bool kwin_plasma_look(const std::string& plasma, PlasmaSeen* seen,
                      const std::vector<std::string>& action)
{
    std::vector<std::string> argv = {plasma};
    argv.insert(argv.end(), action.begin(), action.end());
    ProgramRun run = run_as_session_user(argv, 10000);
    *seen = {};
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3)
            return false;
        std::string title = line.substr(3);
        seen->titles.push_back(title);
        if (line[0] == 'A')
            seen->active = title;
        if (line[1] == 'M')
            seen->minimized.push_back(title);
    }
    return run.exit_code == 0;
}

bool kwin_windows_start(const KwinDesktop& desktop, const std::string& test_wl,
                        const std::vector<std::string>& titles, const std::string& plasma,
                        SessionProgram* windows)
{
    std::vector<std::string> argv = {kwin_desktop_program(desktop, test_wl, "kova-test-wl", false),
                                     "kova-test"};
    argv.insert(argv.end(), titles.begin(), titles.end());
    if (argv[0].empty() || !session_program_start(windows, argv, kwin_session_variables(desktop)) ||
        !session_program_await(windows, "ready", START_TIMEOUT_MS))
        return false;
    // Mapped is not yet announced: each look is a round trip of its own.
    PlasmaSeen seen;
    for (int64_t deadline = now_ms() + START_TIMEOUT_MS; now_ms() < deadline;)
        if (kwin_plasma_look(plasma, &seen) && seen.titles.size() == titles.size())
            return true;
    return false;
}
