// kova's pick among the entries, as kova-list marks it.
#include "list/window_pick.h"

#include "core/window_list.h"

// Settles the cases in order: unusable words, then the own window, then the first match. A pattern
// that names the own window therefore never reaches first_match, and a zero own is answered before
// any entry is compared with it.
WindowPick window_pick(WordsVerdict words, const char* pattern, uint32_t pattern_length,
                       const unsigned char* block, uint32_t count, HSWITCH own)
{
    if (words == WORDS_NONE)
        return {PICK_NOTHING_ASKED, 0};
    if (words == WORDS_TOO_LONG)
        return {PICK_TOO_LONG, 0};
    if (names_own_window(pattern, pattern_length)) {
        if (own == 0)
            return {PICK_NO_OWN, 0};
        for (uint32_t i = 0; i < count; i++)
            if (window_list_entry(block, i).hswitch == own)
                return {PICK_OWN, i};
        return {PICK_OWN_UNLISTED, 0};
    }
    uint32_t matched = first_match(block, count, pattern, pattern_length);
    // Index 0 is also a real entry, so only kind tells a match.
    return matched == NO_ENTRY ? WindowPick{PICK_NO_MATCH, 0} : WindowPick{PICK_MATCH, matched};
}
