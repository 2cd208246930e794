// The entry of the Window List that kova would switch to for the words
// kova-list was given: the words as the console program takes them
// (request_from_words), kova's own window for a lone "*", and otherwise
// the core's first jumpable match. Pure: the list and the own window's
// handle come from the caller.
#pragma once

#include <cstdint>

#include "cli/request_from_words.h"
#include "platform/interface/switch_list.h"

enum PickKind {
    PICK_NOTHING_ASKED,  // no words: the list alone
    PICK_TOO_LONG,       // the words make a pattern kova refuses
    PICK_MATCH,          // index: the first jumpable entry that matches
    PICK_NO_MATCH,       // none matches; an empty pattern matches none
    PICK_OWN,            // index: kova's own window, for a lone "*"
    PICK_OWN_UNLISTED,   // kova's own window is none of the list's entries
    PICK_NO_OWN,         // the desktop knows no window of kova's own
};

struct WindowPick {
    PickKind kind;
    uint32_t index;  // PICK_MATCH, PICK_OWN: the entry in the list
};

// words, pattern and pattern_length as request_from_words gave them;
// block and count as window_list_copy gave them; own the handle that
// WinQuerySwitchHandle gave for kova-list's own process, looked at only
// when the pattern names the own window.
WindowPick window_pick(WordsVerdict words, const char* pattern, uint32_t pattern_length,
                       const unsigned char* block, uint32_t count, HSWITCH own);
