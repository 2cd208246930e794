// What one request found out about the way its desktop serves it: which
// route took the session, or why none did, and whether the window list
// could be read. Plain values and constant texts, filled by the backends
// as they open and read, for a front end that explains them (kova-list);
// kova and KOVA2 never look at them, and nothing here is ever printed
// below the front end.
//
// Each backend says what its routes and its reasons are in words of its
// own: the texts hold {slots} that the front end fills (list_texts.h says
// which), so that no front end needs to know any desktop.
#pragma once

#include <limits.h>

#include <cstdint>

struct DesktopReport;

// Why a route did not take the session, or why the one that took it lists
// nothing: what is missing and, indented, the user's next step, with
// {slots} for the values it names.
struct StepText {
    const char* text;
    // Said even when the request ran out of time: what failed spent the
    // time itself (a file system that did not answer). Otherwise a step
    // noted before the time ran out gives way to "the desktop stopped
    // answering".
    bool outlasts_timeout;
};

// A value that a route's texts name as {name}, found out for the front end
// after the request (a file the user's next step names, say).
struct ReportFact {
    const char* name;
    char value[PATH_MAX];
};

constexpr uint32_t REPORT_FACTS_MAX = 6;

// What the route adds, after the request, to what the front end says.
struct RouteFacts {
    ReportFact fact[REPORT_FACTS_MAX];
    uint32_t count;
    const StepText* note;     // said after the route's line, when it lists
    const StepText* instead;  // said in place of the step noted, when the list failed
    const StepText* also;     // said after the step, when the list failed
};

// The route that serves the session, as the front end names it.
struct RouteText {
    const char* name;
    // The variables that name its desktop: the first one set is shown,
    // else the first.
    const char* variables[2];
    bool names_processes;  // its entries carry their windows' process ids
    // Fills facts for the front end, once the request has ended, from the
    // report and the path of the front end's own executable (program);
    // nullptr for a route that has nothing to add.
    void (*facts)(const DesktopReport* report, const char* program, RouteFacts* facts);
};

constexpr uint32_t REPORT_TEXT_ROOM = 256;

// What a backend's count answers when the list could not be read (the
// desktop did not answer, or memory ran out), which WinQuerySwitchList
// turns into 0: an empty list and a failed read then differ only in the
// report's list_failed.
constexpr uint32_t DESKTOP_LIST_FAILED = UINT32_MAX;

struct DesktopReport {
    // Set by the front end before the desktop opens: a route whose list
    // fails then spends what is left of the request's time asking why
    // (GNOME Shell's word on kova's extension, say). Never set for kova.
    bool diagnose;
    const RouteText* route;  // nullptr until one takes the session
    const StepText* step;    // nullptr: none noted
    bool list_failed;  // the list was asked for and could not be read
    bool timed_out;    // a desktop call failed once the deadline had passed
    // NUL-terminated, cut to fit; what the step's text names as {detail}
    // and {error}: a file, the desktop's own message.
    char detail[REPORT_TEXT_ROOM];
    char error[REPORT_TEXT_ROOM];
    // The desktop's last unasked word in the request (a compositor's
    // wl_display.error, say), as it came (control characters and all).
    char desktop_said[REPORT_TEXT_ROOM];
    char version[32];  // the desktop's version, where a step names it
};

// Notes why a route did not take the session, unless a route tried
// earlier already said why: the routes are tried most specific first, so
// the first reason is the one about the session's own desktop. true when
// this one is noted.
inline bool report_step(DesktopReport* report, const StepText* step)
{
    if (report->step)
        return false;
    report->step = step;
    return true;
}

// Copies text into one of the report's fields, cut to fit and terminated.
template <uint32_t ROOM>
void report_text(char (&field)[ROOM], const char* text)
{
    uint32_t length = 0;
    while (text && text[length] && length + 1 < ROOM)
        length++;
    for (uint32_t i = 0; i < length; i++)
        field[i] = text[i];
    field[length] = '\0';
}
