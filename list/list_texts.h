// kova-list's own words: the verdicts, its options' errors and what it
// says when the desktop did not answer, as const tables; the values a text
// names fill its {slots}. What a route says of itself comes up from the
// backend with the request's report (desktop_report.h).
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/interface/desktop_report.h"

// When the desktop did not answer in time: names the route ({route}) and
// the variables set ({variables}).
extern const StepText LIST_STOPPED;
// After any failure, when the desktop had a word of its own ({said}).
extern const StepText LIST_DESKTOP_SAID;

// What kova would answer to the words, after the list.
enum Verdict {
    VERDICT_SWITCH,
    VERDICT_READY,
    VERDICT_NO_MATCH,
    VERDICT_EMPTY,
    VERDICT_TOO_LONG,
    VERDICT_OWN,
    VERDICT_OWN_UNLISTED,
    VERDICT_NO_OWN,
    VERDICT_NO_OWN_NO_PROCESSES,  // the route names no process
    VERDICT_COUNT
};

// A value a text names as {name}; nullptr stands for an unset variable.
// Written made visible (visible_text.h), or as one shell word
// (shell_word_write) when shell_word. A text also names a session
// variable as {NAME}, or the first set of several as {NAME|OTHER}; and
// {name:text} stands for text where the value is empty or unset.
struct Slot {
    const char* name;
    const char* value;
    bool shell_word = false;
};

// The text with each {name} of slots replaced by its value, made visible
// (visible_text.h): the values come from the session and the desktop.
void step_write(FILE* out, const StepText* step, const Slot* slots, uint32_t count);
void verdict_write(FILE* out, Verdict verdict, const Slot* slots, uint32_t count);

// Words that kova-list does not take, before the pattern's.
enum OptionError {
    OPTION_UNKNOWN,            // a word that starts with - and is no option
    OPTION_TITLES_WITH_WORDS,  // --titles, and words after it
    OPTION_ERROR_COUNT
};

// What is wrong with word, with the way out, on err.
void option_error_write(FILE* err, OptionError error, const char* word);

// The usage text of --help.
extern const char LIST_HELP[];
