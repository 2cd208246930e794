// Turns the REXX function's arguments into the core's request.
#pragma once

#include <cstdint>

#include <rexxsaa.h>

#include "core/focus_first_match.h"

enum ArgumentsVerdict {
    ARGUMENTS_REQUEST,   // pattern and check_only hold a request
    ARGUMENTS_NONE,      // no argument at all: the usage box is due
    ARGUMENTS_TOO_LONG,  // the pattern passes PATTERN_MAX: refuse it
};

// The pattern is the first argument up to its first NUL or its end,
// upper-cased, nothing trimmed; an omitted first argument is the empty
// pattern. check_only is set when the second argument begins with "/r" or
// "/R". Other arguments are not looked at, and none is written.
ArgumentsVerdict request_from_arguments(ULONG count, const RXSTRING* arguments,
                                        char (&pattern)[PATTERN_MAX + 1],
                                        uint32_t* length, bool* check_only);
