// The shared libraries an executable is linked against, as its dynamic
// section names them (DT_NEEDED): found by the start of their name, in the
// file itself or in the executable of a running process.
#pragma once

#include <cstdint>

// Room for a library's name and its NUL; a longer name is not one looked for.
constexpr uint32_t ELF_NEEDED_NAME_ROOM = 64;

enum ElfNeeded {
    ELF_UNREADABLE,  // not an ELF file of this machine's kind, malformed, cut
                     // short, too large a table, or the deadline passed
    ELF_NEEDED_NONE,   // read whole: no needed library's name starts so
    ELF_NEEDED_FOUND,  // the first that does is in name
};

// The first DT_NEEDED name of the ELF file open on fd (read with pread, so
// the file offset is left alone) that starts with prefix, into name. Only
// the class and byte order this program is built for are read. The reads
// are bounded: the header, at most 64 program headers, a dynamic section of
// at most 256 entries, and the names (one read, where they lie together
// as linkers write them, else one small read each, at most 128); the
// deadline (monotonic_ms) is checked before each.
ElfNeeded elf_needed_find(int fd, const char* prefix, char (&name)[ELF_NEEDED_NAME_ROOM],
                          int64_t deadline_ms);

// The same for the executable that process pid runs, through /proc/PID/exe:
// the file it was started from, even where that has since been replaced or
// deleted. ELF_UNREADABLE when pid is 0 or the link cannot be opened (the
// process is gone, is another user's or not dumpable, or lies outside this
// pid namespace's view).
ElfNeeded process_needed_find(uint32_t pid, const char* prefix,
                              char (&name)[ELF_NEEDED_NAME_ROOM], int64_t deadline_ms);
