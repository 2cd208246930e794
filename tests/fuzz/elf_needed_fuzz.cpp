// Fuzz target of the DT_NEEDED reader. Input: the file's bytes, read from
// a memfd. It is looked through for several prefixes: a name found starts
// with its prefix, fits the room, and lies NUL-terminated in the file; no
// name is left for any other answer; the empty prefix finds the first
// name that fits, and that name as the prefix finds it again; a prefix
// found means the empty one finds one too (the names before it were read
// whole); and the file offset stays where it was. Each input is looked
// through as it is and with zeros after it.
//
// The seeds are real executables of Debian 12 cut down to what the reader
// reads: the header and the program headers, the dynamic string table in
// its place with the bytes between zeroed, and the dynamic section moved
// to just after it (PT_DYNAMIC's p_offset set to its new place, nothing
// else changed): /usr/bin/true, xdriinfo, dbus-run-session and
// gdk-pixbuf-pixdata, and /sbin/ldconfig (static-pie: no needed library).
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "platform/shared/linux/elf_needed.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

const char* const PREFIXES[] = {"libwlroots", "libc.so", "libX", "lib"};

constexpr size_t MAX_INPUT = 1 << 16;
constexpr size_t PADDING = 3 * 4096;

bool in_file(const uint8_t* data, size_t size, const char* name)
{
    size_t length = strlen(name) + 1;  // with its NUL
    for (size_t at = 0; at + length <= size; at++)
        if (memcmp(data + at, name, length) == 0)
            return true;
    return false;
}

// One look for prefix, with the checks every answer must pass.
ElfNeeded look(int fd, const uint8_t* data, size_t size, const char* prefix,
               char (&name)[ELF_NEEDED_NAME_ROOM])
{
    memset(name, 'z', sizeof name);
    ElfNeeded found = elf_needed_find(fd, prefix, name, INT64_MAX);
    require(found == ELF_UNREADABLE || found == ELF_NEEDED_NONE || found == ELF_NEEDED_FOUND,
            "one of the three answers");
    require(lseek(fd, 0, SEEK_CUR) == off_t(size), "the file offset is left alone");
    if (found != ELF_NEEDED_FOUND) {
        require(name[0] == '\0', "no name but for a found one");
        return found;
    }
    require(strnlen(name, sizeof name) < sizeof name, "a found name fits the room");
    require(strncmp(name, prefix, strlen(prefix)) == 0, "a found name starts with the prefix");
    require(in_file(data, size, name), "a found name lies NUL-terminated in the file");
    return found;
}

// The checks above over the file of size bytes.
void look_through(const uint8_t* data, size_t size)
{
    int fd = memfd_create("elf-needed", MFD_CLOEXEC);
    require(fd >= 0, "memfd_create");
    require(size == 0 || write(fd, data, size) == ssize_t(size), "write to the memfd");

    char first[ELF_NEEDED_NAME_ROOM];
    ElfNeeded any = look(fd, data, size, "", first);
    if (size < 4 || memcmp(data, "\177ELF", 4) != 0)
        require(any == ELF_UNREADABLE, "a file that is not ELF is unreadable");
    char name[ELF_NEEDED_NAME_ROOM];
    for (const char* prefix : PREFIXES)
        if (look(fd, data, size, prefix, name) == ELF_NEEDED_FOUND)
            require(any == ELF_NEEDED_FOUND, "a name found means the first name is read");
    if (any == ELF_NEEDED_FOUND) {
        require(look(fd, data, size, first, name) == ELF_NEEDED_FOUND && strcmp(name, first) == 0,
                "the first name as the prefix finds it again");
    }
    close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    look_through(data, size);
    // Once more with zeros after it, so that a small input reaches as far as
    // the reads of the names do (a window of 4096 bytes, and reads of their
    // own past it).
    static uint8_t padded[MAX_INPUT + PADDING];
    if (size <= MAX_INPUT) {
        memcpy(padded, data, size);
        memset(padded + size, 0, PADDING);
        look_through(padded, size + PADDING);
    }
    return 0;
}
