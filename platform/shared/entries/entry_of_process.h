// kova's own window among a Window List that names each entry's process:
// the window of kova's process, or of its nearest ancestor that has one
// (the terminal kova runs in).
#pragma once

#include <cstdint>

#include "platform/interface/switch_list.h"

// The handle of the first entry whose process is pid; else of the first
// whose process is pid's parent, and so on up, never process 1. 0 when no
// process of that chain has an entry.
HSWITCH entry_of_process_or_ancestor(const SWENTRY* entries, uint32_t count, PID pid);
