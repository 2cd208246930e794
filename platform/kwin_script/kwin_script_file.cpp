// The script's short-lived file, written with the interrupting signals
// held.
#include "platform/kwin_script/kwin_script_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int HELD_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void hold_signals(sigset_t* previous)
{
    sigset_t held;
    sigemptyset(&held);
    for (int signal : HELD_SIGNALS)
        sigaddset(&held, signal);
    // The thread's mask, as sigprocmask is for a process of one thread:
    // libkova2.so may run on one of several.
    pthread_sigmask(SIG_BLOCK, &held, previous);
}

bool write_whole(int fd, const char* text, size_t length)
{
    while (length > 0) {
        ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text += written;
        length -= size_t(written);
    }
    return true;
}

}  // namespace

bool kwin_script_file_write(KwinScriptFile* file, const char* text, size_t length)
{
    file->path[0] = '\0';
    const char* runtime_dir = getenv("XDG_RUNTIME_DIR");
    if (!runtime_dir || runtime_dir[0] != '/')
        return false;
    int made = snprintf(file->path, sizeof file->path, "%s/kova-XXXXXX.js", runtime_dir);
    if (made < 0 || size_t(made) >= sizeof file->path) {
        file->path[0] = '\0';
        return false;
    }
    hold_signals(&file->previous_mask);
    // mkostemps: O_CREAT | O_EXCL, mode 0600, a name no other file has.
    int fd = mkostemps(file->path, 3, O_CLOEXEC);
    if (fd < 0) {
        file->path[0] = '\0';
        pthread_sigmask(SIG_SETMASK, &file->previous_mask, nullptr);
        return false;
    }
    bool written = write_whole(fd, text, length);
    if (close(fd) != 0)
        written = false;
    if (!written)
        kwin_script_file_remove(file);
    return written;
}

void kwin_script_file_remove(KwinScriptFile* file)
{
    if (!file->path[0])
        return;
    unlink(file->path);
    file->path[0] = '\0';
    pthread_sigmask(SIG_SETMASK, &file->previous_mask, nullptr);
}
