// The one request both front ends make of the core.
#pragma once

#include <cstdint>

#include "core/switch_outcome.h"

// Longest pattern a request carries; both front ends hold the pattern in a
// buffer of PATTERN_MAX + 1 bytes.
constexpr uint32_t PATTERN_MAX = 63;

// pattern: NUL-terminated, already upper-cased, pattern_length bytes before
// the NUL (0 allowed). A pattern that is a lone "*" names the caller's own
// window, which is switched to whatever check_only says: FOCUS or ERROR.
// Otherwise the first jumpable Window List entry, in list order, whose title
// matches is switched to (FOCUS), or only reported when check_only (READY).
// ERROR when none matches, the list cannot be copied, or the switch fails.
// Writes nothing to any stream and keeps nothing between calls.
SwitchOutcome focus_first_match(const char* pattern, uint32_t pattern_length,
                                bool check_only);
