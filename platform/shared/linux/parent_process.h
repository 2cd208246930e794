// Process ancestry from /proc.
#pragma once

#include <cstddef>
#include <cstdint>

// The parent of process pid, or 0 when it cannot be read (the process is
// gone, or pid is 0).
uint32_t parent_process(uint32_t pid);

// Ancestry deeper than this is a loop or not worth following.
constexpr uint32_t ANCESTRY_MAX = 64;

// pid and its ancestors, nearest first, at most room of them, into chain;
// returns how many. The chain ends before process 1 (init, the ancestor of
// everything, which owns no one's window) and where a parent cannot be read.
uint32_t process_ancestry(uint32_t pid, uint32_t* chain, uint32_t room);

// The PPID field of a /proc/PID/stat text of length bytes (not necessarily
// NUL-terminated): "PID (COMM) STATE PPID ...". COMM may hold blanks and
// parentheses, so the fields are read after the last ')'. 0 when the text
// has no ')', when STATE or PPID is missing or malformed, when PPID is not
// followed by the blank of the next field (the text may have been cut inside
// it), or when PPID does not fit in 32 bits.
uint32_t parent_from_stat(const char* stat, size_t length);
