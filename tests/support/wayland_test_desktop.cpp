// The tests' headless compositors. Every wait is on the compositor itself
// (its runtime directory filling, its socket accepting, its exit), with a
// deadline.
#include "tests/support/wayland_test_desktop.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "tests/support/now_ms.h"

namespace {

constexpr int STOP_TIMEOUT_MS = 3000;
const char SESSION_PATH[] = "PATH=/usr/bin:/bin";

int pidfd_of(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

// The words that run argv as the session's user: through setpriv under
// root, argv itself for any other user, who is that user already.
std::vector<std::string> as_session_user(const std::vector<std::string>& argv,
                                         bool keep_parent_death)
{
    if (geteuid() != 0)
        return argv;
    std::vector<std::string> words = {
        "/usr/bin/setpriv", "--reuid=" + std::to_string(session_uid()),
        "--regid=" + std::to_string(session_gid()), "--clear-groups"};
    // setpriv's change of user clears the parent-death signal that a fork
    // would keep; set it again after the change.
    if (keep_parent_death)
        words.push_back("--pdeathsig=KILL");
    words.push_back("--");
    words.insert(words.end(), argv.begin(), argv.end());
    return words;
}

// The program that words[0] names, looked up on the session's PATH as
// execve does not: "" when there is none.
std::string session_program_path(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    for (const char* folder : {"/usr/bin/", "/bin/"}) {
        std::string path = folder + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return "";
}

// "wayland-N", the socket itself, not its lock.
bool is_wayland_socket_name(const std::string& name)
{
    const std::string prefix = "wayland-";
    return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
        name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

bool accepts(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bool connected =
        fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    int error = errno;
    if (fd >= 0)
        close(fd);
    errno = error;
    return connected;
}

void remove_directory(const std::string& dir)
{
    if (DIR* listing = opendir(dir.c_str())) {
        while (dirent* entry = readdir(listing)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                unlink((dir + "/" + name).c_str());
        }
        closedir(listing);
    }
    rmdir(dir.c_str());
}

}  // namespace

uid_t session_uid()
{
    return geteuid() == 0 ? 65534 : geteuid();
}

gid_t session_gid()
{
    return geteuid() == 0 ? 65534 : getegid();
}

// Only async-signal-safe calls between fork and exec.
pid_t spawn_as_session_user(const std::vector<std::string>& argv,
                            const std::vector<std::string>& variables, int in, int out,
                            int err, bool own_group)
{
    std::vector<std::string> words = as_session_user(argv, true);
    std::string program = session_program_path(words[0]);
    if (program.empty())
        return 0;
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    args.push_back(nullptr);
    std::vector<std::string> environment = variables;
    environment.push_back(SESSION_PATH);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        if (own_group)
            setpgid(0, 0);
        dup2(in, 0);
        dup2(out, 1);
        if (err >= 0)
            dup2(err, 2);
        // The test's own working directory may be out of the user's reach.
        if (chdir("/") != 0)
            _exit(127);
        execve(program.c_str(), args.data(), envp.data());
        _exit(127);
    }
    return pid > 0 ? pid : 0;
}

ProgramRun run_as_session_user(const std::vector<std::string>& argv, int timeout_ms)
{
    return run_program_for(as_session_user(argv, false), timeout_ms);
}

bool x11_socket_folder_ready()
{
    const char folder[] = "/tmp/.X11-unix";
    if (mkdir(folder, 01777) == 0 && chmod(folder, 01777) != 0)
        return false;  // the umask kept the sticky bit from mkdir
    struct stat seen;
    if (lstat(folder, &seen) == 0 && S_ISDIR(seen.st_mode) && seen.st_uid == 0 &&
        (seen.st_mode & 07777) == 01777)
        return true;
    fprintf(stderr, "%s is missing, or not root's with mode 1777, as a booted system makes it:"
                    " as root, install -d -m 1777 %s (after rm -rf %s if it is there)\n",
            folder, folder, folder);
    return false;
}

bool wayland_desktop_prepare(WaylandDesktop* desktop, const std::string& name)
{
    *desktop = {};
    // Before any Xwayland of a compositor run as the session's user makes
    // the folder that user's.
    if (!x11_socket_folder_ready())
        return false;
    std::string pattern = "/tmp/kova-" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return false;
    desktop->directory = pattern;
    desktop->runtime_dir = desktop->directory + "/run";
    desktop->log = desktop->directory + "/" + name + ".log";
    return chmod(pattern.c_str(), 0755) == 0 &&
        mkdir(desktop->runtime_dir.c_str(), 0700) == 0 &&
        chown(desktop->runtime_dir.c_str(), session_uid(), session_gid()) == 0 &&
        prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

std::string wayland_desktop_await_entry(const WaylandDesktop& desktop,
                                        const std::function<bool(const std::string&)>& wanted,
                                        int64_t deadline_ms)
{
    // The watch comes before each listing, so that no entry made between
    // the two goes unheard.
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    int exited = desktop.compositor > 0 ? pidfd_of(desktop.compositor) : -1;
    std::string found;
    bool watching = watch >= 0 && exited >= 0 &&
        inotify_add_watch(watch, desktop.runtime_dir.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
    while (watching && found.empty()) {
        if (DIR* listing = opendir(desktop.runtime_dir.c_str())) {
            while (dirent* entry = readdir(listing))
                if (found.empty() && wanted(entry->d_name))
                    found = entry->d_name;
            closedir(listing);
        }
        if (!found.empty())
            break;
        pollfd ready[2] = {{watch, POLLIN, 0}, {exited, POLLIN, 0}};
        int64_t left = deadline_ms - now_ms();
        if (left <= 0 || poll(ready, 2, int(left)) <= 0 || ready[1].revents)
            break;
        char events[4096];
        while (read(watch, events, sizeof events) > 0) {
        }
    }
    if (exited >= 0)
        close(exited);
    if (watch >= 0)
        close(watch);
    return found;
}

bool wayland_desktop_launch(WaylandDesktop* desktop, const std::vector<std::string>& argv,
                            const std::vector<std::string>& variables, int64_t deadline_ms,
                            std::string* awaited)
{
    *awaited = argv[0] + "'s start (its log, its pid)";
    std::vector<std::string> environment = {
        "XDG_RUNTIME_DIR=" + desktop->runtime_dir, "WLR_BACKENDS=headless",
        "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
    environment.insert(environment.end(), variables.begin(), variables.end());
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    int log = open(desktop->log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (null >= 0 && log >= 0)
        desktop->compositor = spawn_as_session_user(argv, environment, null, log, log, true);
    if (null >= 0)
        close(null);
    if (log >= 0)
        close(log);
    if (desktop->compositor <= 0)
        return false;
    *awaited = "Wayland socket (wayland-N) of " + argv[0] + " in its runtime directory";
    std::string name = wayland_desktop_await_entry(*desktop, is_wayland_socket_name, deadline_ms);
    if (name.empty())
        return false;
    // The socket's file appears as the compositor binds it, a moment before
    // it listens: a refused connect until then is tried again while it
    // lives.
    *awaited = "connection to " + name + " of " + argv[0];
    std::string path = desktop->runtime_dir + "/" + name;
    while (!accepts(path)) {
        if (errno != ECONNREFUSED || wayland_desktop_ended(*desktop) || now_ms() >= deadline_ms)
            return false;
        sched_yield();
    }
    desktop->wayland_display = name;
    awaited->clear();
    return true;
}

bool wayland_desktop_ended(const WaylandDesktop& desktop)
{
    int exited = desktop.compositor > 0 ? pidfd_of(desktop.compositor) : -1;
    pollfd gone{exited, POLLIN, 0};
    bool ended = exited < 0 || poll(&gone, 1, 0) != 0;
    if (exited >= 0)
        close(exited);
    return ended;
}

std::string wayland_desktop_log(const WaylandDesktop& desktop)
{
    std::ifstream file(desktop.log);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool wayland_desktop_stop(WaylandDesktop* desktop)
{
    bool killed = false;
    if (desktop->compositor > 0) {
        // The whole group: a compositor may wait for what it runs to end
        // (cage for the one program it shows) before it ends itself.
        int exited = pidfd_of(desktop->compositor);
        kill(-desktop->compositor, SIGCONT);
        kill(-desktop->compositor, SIGTERM);
        pollfd gone{exited, POLLIN, 0};
        if (exited < 0 || poll(&gone, 1, STOP_TIMEOUT_MS) != 1) {
            kill(desktop->compositor, SIGKILL);
            killed = true;
        }
        if (exited >= 0)
            close(exited);
        // Before the compositor is reaped its pid still names the group, so
        // the group cannot be another's yet.
        kill(-desktop->compositor, SIGKILL);
        waitpid(desktop->compositor, nullptr, 0);
        while (waitpid(-desktop->compositor, nullptr, 0) > 0) {
        }
        // What the compositor ran in sessions of their own is this
        // subreaper's to reap once it has ended.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }
    if (!desktop->directory.empty()) {
        remove_directory(desktop->runtime_dir);
        remove_directory(desktop->directory);
    }
    *desktop = {};
    return killed;
}

std::vector<std::string> wayland_session_variables(const WaylandDesktop& desktop)
{
    return {"XDG_RUNTIME_DIR=" + desktop.runtime_dir,
            "WAYLAND_DISPLAY=" + desktop.wayland_display};
}

std::string wayland_desktop_program(const WaylandDesktop& desktop, const std::string& path)
{
    return copy_program_into(path, desktop.directory, path.substr(path.rfind('/') + 1));
}
