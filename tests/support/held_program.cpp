// held_program: fork and exec with pipes, read back by poll.
#include "tests/support/held_program.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tests/support/now_ms.h"

namespace {

// Reads what is there, waiting up to wait_ms for the first bytes; false
// at the end of the stream.
bool read_some(HeldProgram* program, int wait_ms)
{
    if (program->out < 0)
        return false;
    pollfd readable{program->out, POLLIN, 0};
    // A timeout or failed poll also returns true, since neither is the end of the stream; callers
    // tell from their deadline or from said not growing.
    if (poll(&readable, 1, wait_ms) <= 0)
        return true;
    char buffer[4096];
    ssize_t got = read(program->out, buffer, sizeof buffer);
    if (got > 0) {
        program->said.append(buffer, size_t(got));
        return true;
    }
    close(program->out);
    // With -1 here, later reads return false at once and held_program_end does not close the
    // descriptor again.
    program->out = -1;
    return false;
}

}  // namespace

bool held_program_start(HeldProgram* program, const std::vector<std::string>& argv,
                        const char* (*prepare)(const void*), const void* data)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    int in[2], out[2];
    // Close-on-exec leaves the program only the copies dup2 makes; if it inherited in[1], it would
    // never see the end of its own input.
    if (pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        const char* reason = prepare ? prepare(data) : "";
        if (reason[0]) {
            (void)!write(1, reason, strlen(reason));
            _exit(127);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    // The parent drops the child's ends, as its own copy of out[1] would keep read from ever
    // reporting the end. A failed fork passes here too, leaving two ends to close below.
    close(in[0]);
    close(out[1]);
    if (pid < 0) {
        close(in[1]);
        close(out[0]);
        return false;
    }
    program->pid = pid;
    program->in = in[1];
    program->out = out[0];
    program->said.clear();
    return true;
}

bool held_program_wait_for(HeldProgram* program, const std::string& text, int timeout_ms)
{
    int64_t deadline = now_ms() + timeout_ms;
    // All of said is searched each time, so text that came earlier, or split over two reads, is
    // found.
    while (program->said.find(text) == std::string::npos) {
        int64_t left = deadline - now_ms();
        if (left <= 0 || !read_some(program, int(left)))
            break;
    }
    return program->said.find(text) != std::string::npos;
}

void held_program_take(HeldProgram* program)
{
    // Starts one off the size to enter the loop, which ends once a read adds nothing: 5000 waiting
    // bytes may take reads of 4096 and 904, then an empty one.
    for (size_t before = program->said.size() + 1; before != program->said.size();) {
        before = program->said.size();
        if (!read_some(program, 0))
            break;
    }
}

int held_program_end(HeldProgram* program, int timeout_ms)
{
    if (program->pid <= 0)
        return -1;
    if (program->in >= 0)
        close(program->in);
    program->in = -1;
    // A pidfd turns readable when the process ends, which gives the wait a timeout without
    // reaping. If it cannot be opened, the program is killed at once.
    int exited = int(syscall(SYS_pidfd_open, program->pid, 0));
    pollfd ended{exited, POLLIN, 0};
    bool by_itself = exited >= 0 && poll(&ended, 1, timeout_ms) > 0;
    if (exited >= 0)
        close(exited);
    if (!by_itself)
        kill(program->pid, SIGKILL);
    int status = 0;
    // Until this reaps the child its pid cannot be reused, so the kill above cannot hit another
    // process.
    waitpid(program->pid, &status, 0);
    program->pid = -1;
    held_program_take(program);
    if (program->out >= 0)
        close(program->out);
    program->out = -1;
    return by_itself && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int thread_count(pid_t pid)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", int(pid));
    DIR* tasks = opendir(path);
    if (!tasks)
        return -1;
    int count = 0;
    while (dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.')
            count++;
    closedir(tasks);
    return count;
}
