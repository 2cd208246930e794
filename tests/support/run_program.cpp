// run_program: posix_spawn with both output streams on pipes.
#include "tests/support/run_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "tests/support/now_ms.h"

extern char** environ;

namespace {

// The parent pid and state letter of /proc/PID/stat, false when it is gone.
bool read_stat(pid_t pid, pid_t* parent, char* state)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    FILE* file = fopen(path, "r");
    if (!file)
        return false;
    char line[1024];
    bool read = fgets(line, sizeof line, file) != nullptr;
    fclose(file);
    // The command name in parentheses may hold blanks: parse after its end.
    const char* close = read ? strrchr(line, ')') : nullptr;
    int ppid = 0;
    // The last parenthesis counts, since a name may hold one too: 42 (a) b) S 7 gives state S and
    // parent 7.
    if (!close || sscanf(close + 1, " %c %d", state, &ppid) != 2)
        return false;
    *parent = pid_t(ppid);
    return true;
}

}  // namespace

ProgramRun run_program(const std::vector<std::string>& argv)
{
    return run_program_for(argv, -1);
}

// One poll loop drains both pipes while the program runs, so it cannot block on a full pipe while
// this side waits on the other. A negative timeout_ms means no deadline. exit_code stays -1 when a
// pipe or the spawn fails.
ProgramRun run_program_for(const std::vector<std::string>& argv, int timeout_ms)
{
    ProgramRun run{};
    run.exit_code = -1;
    int out[2], err[2];
    if (pipe(out) != 0)
        return run;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return run;
    }
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Reading stdin gives end of file at once, so a program that asks for input does not hang the
    // run.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    int64_t start = now_ms();
    int64_t deadline = timeout_ms < 0 ? -1 : start + timeout_ms;
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(),
                               environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up its write ends, or the pipes would never report end of file, not even
    // after every child had closed its own.
    close(out[1]);
    close(err[1]);

    // The program's end is told by a pidfd, not by the end of its streams:
    // a child it leaves behind may hold them open.
    int exited = spawned == 0 ? int(syscall(SYS_pidfd_open, pid, 0)) : -1;
    // poll skips an entry whose fd is -1, which is how a stream at its end or a missing pidfd
    // drops out.
    pollfd watched[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0},
                         {exited, POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    bool done = spawned != 0;
    while (!done) {
        int wait_ms = -1;
        // Clamped at 0 because poll takes a negative wait as forever: with 30 ms left it waits 30,
        // and 5 ms past the deadline it only looks.
        if (deadline >= 0)
            wait_ms = int(std::max<int64_t>(0, deadline - now_ms()));
        if (poll(watched, 3, wait_ms) == 0) {
            kill(pid, SIGKILL);
            run.stopped = true;
            break;
        }
        done = watched[2].revents != 0;
        // Once it has exited, what is left in the pipes is read without
        // waiting for more.
        bool more = true;
        while (more) {
            more = false;
            for (int i = 0; i < 2; i++) {
                if (watched[i].fd < 0 || !watched[i].revents)
                    continue;
                char buffer[4096];
                ssize_t got = read(watched[i].fd, buffer, sizeof buffer);
                if (got > 0)
                    sinks[i]->append(buffer, size_t(got));
                else
                    watched[i].fd = -1;
            }
            // While the program lives, one read per ready stream is enough and the outer poll
            // waits for more. After its exit this repeats without waiting: 10000 bytes left in a
            // pipe take reads of 4096, 4096 and 1808.
            if (done)
                more = poll(watched, 2, 0) > 0;
        }
        if (exited < 0)  // no pidfd: the end of both streams has to do
            done = watched[0].fd < 0 && watched[1].fd < 0;
    }
    if (exited >= 0)
        close(exited);
    close(out[0]);
    close(err[0]);
    int status = 0;
    rusage usage{};
    // wait4 runs for a killed program too, so that no zombie stays and usage is filled. A stopped
    // run keeps -1 even if the program exited just before the kill.
    if (spawned == 0 && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) &&
        !run.stopped)
        run.exit_code = WEXITSTATUS(status);
    run.max_rss_kib = usage.ru_maxrss;
    run.elapsed_ms = now_ms() - start;
    return run;
}

Resume::~Resume()
{
    // kill with pid 0 would signal this whole process group, so a pid set to 0 turns the
    // destructor off.
    if (pid > 0)
        kill(pid, SIGCONT);
}

bool adopt_orphans()
{
    return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

// Relies on adopt_orphans having been called before the programs ran; otherwise their orphans get
// another parent and are not found here.
std::vector<pid_t> stop_strays(const std::vector<pid_t>& known_children)
{
    std::vector<pid_t> running;
    DIR* proc = opendir("/proc");
    if (!proc)
        return running;
    std::vector<pid_t> children;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        long pid = strtol(entry->d_name, &end, 10);
        pid_t parent = 0;
        char state = '?';
        // Only names that are a number to their last character count: for self, strtol stops at
        // the first letter and end points there. A process that ended since readdir fails
        // read_stat and is passed over.
        if (*end == '\0' && pid > 0 && read_stat(pid_t(pid), &parent, &state) &&
            parent == getpid() &&
            std::find(known_children.begin(), known_children.end(),
                      pid_t(pid)) == known_children.end()) {
            children.push_back(pid_t(pid));
            if (state != 'Z')
                running.push_back(pid_t(pid));
        }
    }
    closedir(proc);
    // The kills come before the first waitpid, which blocks until its child ends and could hang on
    // one still running.
    for (pid_t pid : running)
        kill(pid, SIGKILL);
    for (pid_t pid : children)
        waitpid(pid, nullptr, 0);
    return running;
}

namespace {

// Copies each libkova-*.so of the folder from into the folder to, made
// runnable by anyone; how many, or -1 on failure.
int copy_libraries(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code error;
    std::filesystem::copy_options once = std::filesystem::copy_options::skip_existing;
    int copied = 0;
    // A missing folder sets error, the loop does not run and the result is 0, so callers see a
    // folder without libraries and not a failure.
    std::filesystem::directory_iterator beside(from, error);
    for (; !error && beside != std::filesystem::directory_iterator(); beside.increment(error)) {
        std::string name = beside->path().filename().string();
        if (name.rfind("libkova-", 0) != 0 || name.size() < 3 ||
            name.compare(name.size() - 3, 3, ".so") != 0)
            continue;
        if (copied == 0)
            std::filesystem::create_directories(to, error);
        std::filesystem::path library_copy = to / name;
        // A file already there is skipped without an error, so it still gets its mode set and is
        // counted.
        std::filesystem::copy_file(beside->path(), library_copy, once, error);
        if (error || chmod(library_copy.c_str(), 0755) != 0)
            return -1;
        copied++;
    }
    return copied;
}

}  // namespace

std::string copy_program_into(const std::string& path, const std::string& folder,
                              const std::string& name, std::string* libraries)
{
    std::filesystem::path from(path), into(folder);
    std::error_code error;
    std::filesystem::copy_options once = std::filesystem::copy_options::skip_existing;
    // An install's layout: the program in bin/, its libraries in
    // lib/MULTIARCH/kova/, which its RUNPATH names relative to itself.
    std::filesystem::path lib = from.parent_path().parent_path() / "lib";
    std::filesystem::directory_iterator each(lib, error);
    // For /usr/bin/kova, lib is /usr/lib, and each entry in it, such as /usr/lib/x86_64-linux-gnu,
    // is tried for a kova/ folder. The first with libraries decides; a program outside a bin/
    // skips the loop.
    for (; from.parent_path().filename() == "bin" && !error &&
         each != std::filesystem::directory_iterator();
         each.increment(error)) {
        std::filesystem::path own = each->path() / "kova";
        std::filesystem::path library_copy = into / "lib" / each->path().filename() / "kova";
        int copied = copy_libraries(own, library_copy);
        if (copied < 0)
            return "";
        if (copied == 0)
            continue;
        std::filesystem::path bin = into / "bin";
        std::filesystem::create_directories(bin, error);
        std::string copy = (bin / name).string();
        std::filesystem::copy_file(from, copy, once, error);
        // Set explicitly because the umask may have stripped bits: another user needs to search
        // each of these folders to reach the program and its libraries.
        for (const std::filesystem::path& made :
             {bin, into / "lib", into / "lib" / each->path().filename(), library_copy})
            chmod(made.c_str(), 0755);
        if (error || chmod(copy.c_str(), 0755) != 0)
            return "";
        if (libraries)
            *libraries = library_copy.string();
        return copy;
    }
    // The build tree's: the libraries, where the program has any, beside
    // it; an install's library folder (libkova2.so's) has them in kova/.
    error.clear();
    // Finding no libraries gives 0 and is fine here; only -1 ends the copy.
    if (copy_libraries(from.parent_path(), into) < 0 ||
        copy_libraries(from.parent_path() / "kova", into / "kova") < 0)
        return "";
    std::string copy = (into / name).string();
    std::filesystem::copy_file(from, copy, once, error);
    if (error || chmod(copy.c_str(), 0755) != 0)
        return "";
    if (libraries)
        *libraries = folder;
    return copy;
}
