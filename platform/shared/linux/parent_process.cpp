// Reads the parent process id from /proc/PID/stat.
#include "platform/shared/linux/parent_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

uint32_t parent_from_stat(const char* stat, size_t length)
{
    size_t at = length;
    while (at > 0 && stat[at - 1] != ')')
        at--;
    if (at == 0)
        return 0;
    // at is just past the last ')': " S PPID ".
    if (length - at < 4 || stat[at] != ' ' || stat[at + 1] == ' ' ||
        stat[at + 2] != ' ')
        return 0;
    at += 3;
    uint64_t parent = 0;
    size_t digits = 0;
    for (; at < length && stat[at] >= '0' && stat[at] <= '9'; at++) {
        parent = parent * 10 + uint64_t(stat[at] - '0');
        if (parent > UINT32_MAX)
            return 0;
        digits++;
    }
    if (digits == 0 || at == length || (stat[at] != ' ' && stat[at] != '\n'))
        return 0;
    return uint32_t(parent);
}

uint32_t process_ancestry(uint32_t pid, uint32_t* chain, uint32_t room)
{
    uint32_t count = 0;
    while (count < room && pid > 1) {
        chain[count++] = pid;
        pid = parent_process(pid);
    }
    return count;
}

uint32_t parent_process(uint32_t pid)
{
    if (pid == 0)
        return 0;
    char path[32];
    snprintf(path, sizeof path, "/proc/%u/stat", pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // The kernel prints at most 64 bytes of COMM, so the fields up to PPID
    // always fit.
    char stat[256];
    ssize_t got = read(fd, stat, sizeof stat);
    close(fd);
    if (got <= 0)
        return 0;
    return parent_from_stat(stat, size_t(got));
}
