// The file that this process maps at an address, by the kernel's own
// account (/proc/self/maps): an absolute path with every link resolved,
// whatever name and folder the loader was given for it, a relative one
// from LD_LIBRARY_PATH included.
#pragma once

#include <cstddef>
#include <cstdint>

// A process holds fewer mappings than this (the kernel's default
// vm.max_map_count is 65530); a longer list is not read to its end.
constexpr uint32_t MAPS_LINES_MAX = 65536;

enum MapsLine {
    MAPS_LINE_ELSEWHERE,  // the line's range does not hold the address
    MAPS_LINE_FILE,       // it does, and path holds the file's path
    // The range cannot be read, or it holds the address but names no file
    // to open by that name: no path, one that is not absolute (a [heap],
    // a file outside this process's root), a file since deleted or
    // replaced (" (deleted)"), a name with a backslash (the kernel writes
    // a newline in a name as the four bytes \012, so such a name is
    // ambiguous), or one that does not fit in room with its NUL.
    MAPS_LINE_REFUSED,
};

// Reads one line of /proc/PID/maps of length bytes, without its newline
// (not necessarily NUL-terminated): "START-END PERMS OFFSET MAJOR:MINOR
// INODE   PATH", the numbers in hex but INODE, the path running to the
// line's end, blanks included. path is written only for MAPS_LINE_FILE.
MapsLine maps_line_path(const char* line, size_t length, uintptr_t address, char* path,
                        size_t room);

// The path of the file mapped at address in this process, into path (room
// bytes); false when /proc/self/maps cannot be read, no line of its first
// MAPS_LINES_MAX holds the address, or that line is refused. Reads the
// list through one fixed buffer; a line longer than that is skipped, and
// refused when it holds the address.
bool mapped_file_path(const void* address, char* path, size_t room);
