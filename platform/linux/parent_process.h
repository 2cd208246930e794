// Process ancestry from /proc.
#pragma once

#include <cstdint>

// The parent of process pid, or 0 when it cannot be read (the process is
// gone, or pid is 0).
uint32_t parent_process(uint32_t pid);
