// Wildcard matching of one Window List title against a task-name pattern.
#pragma once

#include <cstdint>

// Matches title against pattern, where the first character of
// one_char_wildcard stands for exactly one title byte and the first character
// of many_char_wildcard for any run of title bytes, the empty run included.
// Every other byte, the blank included, stands for itself; bytes are compared
// for equality only, so callers fold case beforehand. The title's leading and
// trailing blanks (0x20 only) are dropped first, trailing NULs too; the
// pattern is used as it stands. Only the first pattern_length and
// title_length bytes are read, and nothing is written.
//
// The match is one pass that never retries a choice: the part before the
// first many-wildcard is anchored at the title's start, each middle part
// takes the leftmost place where it fits, the last part is anchored at the
// end. Two fixed rules make it stricter than glob(7), never looser: a
// one-wildcard right after a many-wildcard takes the byte at the current
// position, and a run of one-wildcards that uses up the title accepts at most
// one many-wildcard after it.
//
// Returns 0 on a match, 8 on no match, 4 when the title is nothing but
// blanks, and -1 when a pointer is null, a length is 0, or the title is
// nothing but trailing blanks and NULs. Callers treat all but 0 as no match.
//
// Cost: linear in pattern_length + title_length, except that each middle part
// tries at most one placement per title byte. Allocates nothing.
int32_t wildcard_match(const char* pattern, uint32_t pattern_length,
                       const char* title, uint32_t title_length,
                       const char* one_char_wildcard,
                       const char* many_char_wildcard);
