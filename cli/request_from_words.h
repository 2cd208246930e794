// Turns the console program's words into the core's request.
#pragma once

#include <cstdint>

#include "core/focus_first_match.h"

enum WordsVerdict {
    WORDS_REQUEST,   // pattern and check_only hold a request
    WORDS_NONE,      // no word at all: the usage box is due
    WORDS_TOO_LONG,  // the joined pattern would pass PATTERN_MAX: refuse it
};

// words: the count words after the program name. Each word is upper-cased;
// the first that then holds "/R" sets check_only and ends the pattern, that
// word included. The others are joined by one blank. A too-long pattern is
// refused, never cut: a cut pattern could name a window the user did not.
// pattern receives the NUL-terminated result and *length its byte count.
WordsVerdict request_from_words(int count, const char* const* words,
                                char (&pattern)[PATTERN_MAX + 1],
                                uint32_t* length, bool* check_only);
