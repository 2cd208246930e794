// The request's Window List copy, and the rule by which kova picks from
// it: the first jumpable entry, in list order, whose upper-cased title
// matches the pattern. The switch (focus_first_match.cpp) and kova-list,
// which only shows the pick, both take it from here.
#pragma once

#include <cstdint>

#include "platform/interface/switch_list.h"

// A pattern that is a lone "*" names the caller's own window, and no
// search takes place; every other one ("**", "* ", "*A") is searched for.
inline bool names_own_window(const char* pattern, uint32_t pattern_length)
{
    return pattern_length == 1 && pattern[0] == '*';
}

// Copies the Window List into one heap block (an SWBLOCK), which the caller
// frees: the sizing call, then the copy. *count receives the entries the
// copy filled, never more than the sizing call reported. nullptr without
// memory, or for a list too long to size; *count is then 0.
unsigned char* window_list_copy(uint32_t* count);

// Entry i of a copy, copied out of the block's bytes.
SWENTRY window_list_entry(const unsigned char* block, uint32_t i);

constexpr uint32_t NO_ENTRY = UINT32_MAX;

// The index of the first of the count entries of block that is jumpable
// and whose title, upper-cased, wildcard_match finds to match the pattern
// (already upper-cased, pattern_length bytes); NO_ENTRY when none does, an
// empty pattern included. The entries after it are not looked at.
uint32_t first_match(const unsigned char* block, uint32_t count, const char* pattern,
                     uint32_t pattern_length);
// The same among entries from to count.
uint32_t first_match_from(const unsigned char* block, uint32_t from, uint32_t count,
                          const char* pattern, uint32_t pattern_length);

// The copy's first part, and the most entries a search copies, as many as
// a backend lists at most.
constexpr uint32_t SEARCH_FIRST_PART = 4;
constexpr uint32_t SEARCH_ROOM_MAX = 1u << 16;

// The first jumpable entry whose title matches, as first_match finds it,
// searched in a copy of the list made in growing parts: SEARCH_FIRST_PART
// entries, then twice as many each time, each part searched as it comes,
// so that a desktop that reads titles from its server (X11) reads them
// only as far as the match. *found is its entry; false when none matches,
// or without memory.
bool window_list_search(const char* pattern, uint32_t pattern_length, SWENTRY* found);
