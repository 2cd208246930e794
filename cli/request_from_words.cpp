// Word joining for the console program.
#include "cli/request_from_words.h"

#include <cstring>

#include "core/upper_case.h"

namespace {

// Whether the upper-cased word would hold "/R".
bool holds_check_option(const char* word)
{
    // The option counts anywhere in a word, as in "a/r". After a final slash, c[1] is the
    // terminating NUL.
    for (const char* c = word; *c; c++)
        if (c[0] == '/' && upper_case_byte(c[1]) == 'R')
            return true;
    return false;
}

}  // namespace

WordsVerdict request_from_words(int count, const char* const* words,
                                char (&pattern)[PATTERN_MAX + 1],
                                uint32_t* length, bool* check_only)
{
    // At most PATTERN_MAX bytes are copied in later, so the last zero stays as the terminator.
    memset(pattern, 0, sizeof pattern);
    *length = 0;
    *check_only = false;
    if (count < 1)
        return WORDS_NONE;

    int used_words = 0;
    size_t joined = 0;  // with one blank between words, none after the last
    for (; used_words < count; used_words++) {
        if (holds_check_option(words[used_words])) {
            *check_only = true;
            break;
        }
        // "ab" and "cd" count 2, then 2 + 1, giving 5.
        joined += strlen(words[used_words]) + (used_words > 0 ? 1 : 0);
    }
    // Must precede the copying below, which has no bound of its own; 63 bytes pass, 64 do not.
    if (joined > PATTERN_MAX)
        return WORDS_TOO_LONG;

    uint32_t at = 0;
    for (int i = 0; i < used_words; i++) {
        if (i > 0)
            pattern[at++] = ' ';
        size_t word_length = strlen(words[i]);
        memcpy(pattern + at, words[i], word_length);
        at += uint32_t(word_length);
    }
    upper_case_in_place(pattern, at);
    *length = at;
    // With "/r" as the first word this is a request of length 0, not WORDS_NONE.
    return WORDS_REQUEST;
}
