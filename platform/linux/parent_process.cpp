// Reads the parent process id from /proc/PID/stat.
#include "platform/linux/parent_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

uint32_t parent_process(uint32_t pid)
{
    if (pid == 0)
        return 0;
    char path[32];
    snprintf(path, sizeof path, "/proc/%u/stat", pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // "PID (COMM) STATE PPID ...": COMM is at most 15 bytes but may hold
    // blanks and parentheses, so PPID is found after the last ')'.
    char stat[256];
    ssize_t got = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (got <= 0)
        return 0;
    stat[got] = '\0';
    const char* close_paren = strrchr(stat, ')');
    if (!close_paren)
        return 0;
    char state = 0;
    unsigned parent = 0;
    if (sscanf(close_paren + 1, " %c %u", &state, &parent) != 2)
        return 0;
    return parent;
}
