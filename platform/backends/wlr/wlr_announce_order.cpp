// The wlroots version in a library's name, and the compositor's executable
// read for it.
#include "platform/backends/wlr/wlr_announce_order.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/shared/linux/elf_needed.h"
#include "platform/shared/linux/socket_peer.h"
#include "platform/shared/posix/deadline_job.h"

namespace {

constexpr char WLROOTS[] = "libwlroots";
// The last minor version of 0.x that announces the newest first.
constexpr uint32_t NEWEST_FIRST_UNTIL = 19;

// Decimal digits at *text, at most 9 of them, into *value; *text moves past
// them. false when there are none or more.
bool number(const char** text, uint32_t* value)
{
    const char* start = *text;
    uint32_t read = 0;
    while (**text >= '0' && **text <= '9' && *text - start < 9)
        read = read * 10 + uint32_t(*(*text)++ - '0');
    *value = read;
    return *text > start && !(**text >= '0' && **text <= '9');
}

bool ends_name(const char* text)
{
    return *text == '\0' || *text == '.';
}

// One read of the compositor's executable, on a thread of its own
// (deadline_job.h): the file may lie on a file system that stopped
// answering.
struct ExecutableRead {
    uint32_t pid;
    int64_t deadline_ms;
    ElfNeeded found;
    char library[ELF_NEEDED_NAME_ROOM];
};

void executable_read_run(void* block)
{
    auto* read = static_cast<ExecutableRead*>(block);
    read->found = process_needed_find(read->pid, WLROOTS, read->library, read->deadline_ms);
}

}  // namespace

bool wlr_library_announces_newest_first(const char* library)
{
    if (strncmp(library, WLROOTS, sizeof WLROOTS - 1) != 0)
        return false;
    const char* at = library + sizeof WLROOTS - 1;
    uint32_t major = 0, minor = 0;
    if (*at == '-') {
        at++;
        if (!number(&at, &major) || *at++ != '.' || !number(&at, &minor) ||
            strncmp(at, ".so", 3) != 0 || !ends_name(at + 3))
            return false;
    } else if (strncmp(at, ".so.", 4) == 0) {
        at += 4;
        if (!number(&at, &major))
            return false;
        if (*at == '\0')
            return true;  // a soname's own number: wlroots 0.17 or before
        if (*at++ != '.' || !number(&at, &minor) || !ends_name(at))
            return false;
    } else {
        return false;
    }
    return major == 0 && minor <= NEWEST_FIRST_UNTIL;
}

bool wlr_compositor_announces_newest_first(int fd, int64_t deadline_ms)
{
    uint32_t pid = socket_peer_pid(fd);
    if (pid == 0)
        return false;
    // The executable's own path names the job: the link reads without
    // asking the file's file system, and fails where the open would.
    char link[32];
    snprintf(link, sizeof link, "/proc/%u/exe", pid);
    char executable[PATH_MAX];
    ssize_t length = readlink(link, executable, sizeof executable - 1);
    if (length <= 0)
        return false;
    executable[length] = '\0';
    auto* read = static_cast<ExecutableRead*>(calloc(1, sizeof(ExecutableRead)));
    if (!read)
        return false;
    read->pid = pid;
    read->deadline_ms = deadline_ms;
    DeadlineJobEnd end = deadline_job_run(executable, {executable_read_run, free, read},
                                          deadline_ms);
    if (end == JOB_ABANDONED)
        return false;  // the thread frees the block when it ends
    bool newest_first = end == JOB_DONE && read->found == ELF_NEEDED_FOUND &&
        wlr_library_announces_newest_first(read->library);
    free(read);
    return newest_first;
}
