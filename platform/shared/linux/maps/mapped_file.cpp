// Finds the file mapped at an address in /proc/self/maps. Start reading at
// mapped_file_path, which streams the list through one buffer and hands
// each line to maps_line_path.
#include "platform/shared/linux/maps/mapped_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>

namespace {

// A line's fields before its path: at most 16 hex digits each for the
// range, 4 bytes of permissions, the offset and the device, 20 digits of
// inode, and the kernel's blank padding; then a path of up to PATH_MAX.
constexpr size_t MAPS_LINE_ROOM = PATH_MAX + 256;

const char DELETED[] = " (deleted)";
constexpr size_t DELETED_LENGTH = sizeof DELETED - 1;

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reads the hex number at line[*at], at least one digit, that fits in 64
// bits; false otherwise.
bool read_hex(const char* line, size_t length, size_t* at, uint64_t* value)
{
    size_t start = *at;
    uint64_t number = 0;
    for (; *at < length && hex_digit(line[*at]) >= 0; (*at)++) {
        if (number >> 60)
            return false;
        number = number << 4 | uint64_t(hex_digit(line[*at]));
    }
    *value = number;
    return *at > start;
}

bool read_decimal(const char* line, size_t length, size_t* at)
{
    size_t start = *at;
    while (*at < length && line[*at] >= '0' && line[*at] <= '9')
        (*at)++;
    return *at > start;
}

bool read_byte(const char* line, size_t length, size_t* at, char byte)
{
    if (*at >= length || line[*at] != byte)
        return false;
    (*at)++;
    return true;
}

}  // namespace

MapsLine maps_line_path(const char* line, size_t length, uintptr_t address, char* path,
                        size_t room)
{
    size_t at = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    if (!read_hex(line, length, &at, &start) || !read_byte(line, length, &at, '-') ||
        !read_hex(line, length, &at, &end) || !read_byte(line, length, &at, ' '))
        return MAPS_LINE_REFUSED;
    if (address < start || address >= end)
        return MAPS_LINE_ELSEWHERE;
    uint64_t ignored = 0;
    if (length - at < 5 || memchr(line + at, ' ', 4))
        return MAPS_LINE_REFUSED;
    at += 4;
    if (!read_byte(line, length, &at, ' ') || !read_hex(line, length, &at, &ignored) ||
        !read_byte(line, length, &at, ' ') || !read_hex(line, length, &at, &ignored) ||
        !read_byte(line, length, &at, ':') || !read_hex(line, length, &at, &ignored) ||
        !read_byte(line, length, &at, ' ') || !read_decimal(line, length, &at) ||
        !read_byte(line, length, &at, ' '))
        return MAPS_LINE_REFUSED;
    while (at < length && line[at] == ' ')
        at++;
    const char* name = line + at;
    size_t name_length = length - at;
    if (name_length == 0 || name[0] != '/' || memchr(name, '\\', name_length) ||
        memchr(name, '\0', name_length) || name_length + 1 > room ||
        (name_length >= DELETED_LENGTH &&
         memcmp(name + name_length - DELETED_LENGTH, DELETED, DELETED_LENGTH) == 0))
        return MAPS_LINE_REFUSED;
    memcpy(path, name, name_length);
    path[name_length] = '\0';
    return MAPS_LINE_FILE;
}

bool mapped_file_path(const void* address, char* path, size_t room)
{
    int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uintptr_t wanted = reinterpret_cast<uintptr_t>(address);
    char buffer[MAPS_LINE_ROOM];
    size_t held = 0;
    bool skipping = false;  // the rest of a line longer than buffer
    uint32_t lines = 0;
    MapsLine verdict = MAPS_LINE_ELSEWHERE;
    while (verdict == MAPS_LINE_ELSEWHERE && lines < MAPS_LINES_MAX) {
        ssize_t got = read(fd, buffer + held, sizeof buffer - held);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        held += size_t(got);
        size_t line = 0;
        while (verdict == MAPS_LINE_ELSEWHERE && lines < MAPS_LINES_MAX) {
            auto* newline = static_cast<char*>(memchr(buffer + line, '\n', held - line));
            if (!newline)
                break;
            size_t line_end = size_t(newline - buffer);
            if (!skipping)
                verdict = maps_line_path(buffer + line, line_end - line, wanted, path, room);
            skipping = false;
            lines++;
            line = line_end + 1;
        }
        memmove(buffer, buffer + line, held - line);
        held -= line;
        if (verdict == MAPS_LINE_ELSEWHERE && held == sizeof buffer) {
            // Too long a line: its start tells whether it is the one.
            if (!skipping &&
                maps_line_path(buffer, held, wanted, path, room) != MAPS_LINE_ELSEWHERE)
                verdict = MAPS_LINE_REFUSED;
            skipping = true;
            held = 0;
        }
    }
    close(fd);
    return verdict == MAPS_LINE_FILE;
}
