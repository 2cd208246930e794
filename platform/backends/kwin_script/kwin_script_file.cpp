// The script's file in memory, reached through this process's /proc.
#include "platform/backends/kwin_script/kwin_script_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

constexpr unsigned SEALS = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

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
    file->fd = -1;
    // A process that is not dumpable (set-id, or made so) keeps its /proc
    // entries from the other processes of its user: KWin could not read.
    if (prctl(PR_GET_DUMPABLE) != 1)
        return false;
    int fd = memfd_create("kova-script", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return false;
    // Sealed, the text KWin reads is the text written here, whoever else
    // of the user opens the file meanwhile.
    int made = snprintf(file->path, sizeof file->path, "/proc/%d/fd/%d", int(getpid()), fd);
    if (made < 0 || size_t(made) >= sizeof file->path || fchmod(fd, 0600) != 0 ||
        !write_whole(fd, text, length) || fcntl(fd, F_ADD_SEALS, SEALS) != 0) {
        close(fd);
        file->path[0] = '\0';
        return false;
    }
    file->fd = fd;
    return true;
}

void kwin_script_file_remove(KwinScriptFile* file)
{
    if (!file->path[0])
        return;
    close(file->fd);
    file->path[0] = '\0';
    file->fd = -1;
}
