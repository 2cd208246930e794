// Everything kova-list says in words, as const tables keyed by the plain
// values that come up from the desktop session (desktop_report.h) and by
// kova-list's own verdicts; the values a text names fill its {slots}.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/interface/desktop_report.h"

// The route's name for the first line, and the variable that names its
// desktop ("" for none).
struct RouteText {
    const char* name;
    const char* variable;
};
const RouteText& route_text(DesktopRoute route);

// Why kova cannot serve the session, or what its route lacks, with the
// user's next step.
enum Explanation {
    EXPLAIN_NO_VARIABLES,
    EXPLAIN_NO_MODULE,
    EXPLAIN_X_UNREACHABLE,
    EXPLAIN_X_REFUSED,
    EXPLAIN_X_AUTHORITY_STALLED,
    EXPLAIN_SWAY_UNREACHABLE,
    EXPLAIN_WAYLAND_UNREACHABLE,
    EXPLAIN_NO_WINDOW_LIST,
    EXPLAIN_STOPPED,               // no answer in time, or no list
    EXPLAIN_GNOME_SINCE_LOGIN,     // installed where the shell looks, after it started
    EXPLAIN_GNOME_NOT_INSTALLED,
    EXPLAIN_GNOME_DISABLED,
    EXPLAIN_GNOME_OUT_OF_DATE,
    EXPLAIN_GNOME_ERROR,
    EXPLAIN_GNOME_SILENT,
    EXPLAIN_GNOME_OTHER_COPY,      // after the three above, when the shell runs another copy
    EXPLAIN_KWIN_UNGRANTED,        // the script route serves: no .desktop file names kova-list
    EXPLAIN_KWIN_GRANT_REFUSED,    // one does, and KWin did not grant it
    EXPLAIN_COMPOSITOR_SAID,       // after any failure, when libwayland had a message
    EXPLAIN_COUNT
};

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
    VERDICT_NO_OWN_NO_PROCESSES,  // the route names no process (wlroots)
    VERDICT_COUNT
};

// A value a text names as {name}; nullptr stands for an unset variable.
// Written made visible (visible_text.h), or as one shell word
// (shell_word_write) when shell_word.
struct Slot {
    const char* name;
    const char* value;
    bool shell_word = false;
};

// The text with each {name} of slots replaced by its value, made visible
// (visible_text.h): the values come from the session and the desktop.
void explanation_write(FILE* out, Explanation explanation, const Slot* slots, uint32_t count);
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
