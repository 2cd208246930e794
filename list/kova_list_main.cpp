// kova-list: the window list as kova sees it in this session, which route
// serves the session or why none does, and with words, the window that
// kova would switch to for them; or, for shell completion, the titles
// alone. One request, like kova's, that asks for the list and never
// switches. Start reading at list_windows.
#include "list/kova_list_main.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/window_list.h"
#include "list/data_folders.h"
#include "list/gnome_extension_copies.h"
#include "list/kwin_grant.h"
#include "list/list_texts.h"
#include "list/visible_text.h"
#include "list/window_pick.h"
#include "platform/interface/desktop_session.h"
#include "platform/shared/posix/session_variable.h"

namespace {

// The variables that name a desktop, as the "stopped answering" text lists
// those set.
const char* const DESKTOP_VARIABLES[] = {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK",
                                         "DBUS_SESSION_BUS_ADDRESS"};

// What one run learned: the request's report and list, and the facts of
// this process that the texts name.
struct Listing {
    DesktopReport report;
    unsigned char* block;  // the Window List copy; nullptr without memory
    uint32_t count;
    HSWITCH own;           // for a lone "*" only
    char program[PATH_MAX];  // this executable; "" when /proc does not say
    char folder[PATH_MAX];   // its folder
    char own_copy[PATH_MAX];     // this kova's GNOME Shell extension
    char user_folder[PATH_MAX];  // the user's GNOME Shell extensions
    char found[PATH_MAX];        // a file or folder an explanation names
    char applications[PATH_MAX];  // the user's .desktop files
    char variables[1024];  // "DISPLAY=:0, ..." of DESKTOP_VARIABLES set
    char major[REPORT_VERSION_ROOM];  // of report.shell_version
    char pattern[PATTERN_MAX + 1];  // upper-cased, as kova matches it
    char typed[PATTERN_MAX + 1];    // as the words gave it, for the texts
    char handle[16];
};

HSWITCH own_handle()
{
    TIB* tib = nullptr;
    PIB* pib = nullptr;
    DosGetInfoBlocks(&tib, &pib);
    return WinQuerySwitchHandle(NULLHANDLE, pib ? pib->pib_ulpid : 0);
}

// One request, as kova makes it, asked to diagnose what fails.
void read_desktop(Listing* listing, bool own_asked)
{
    desktop_session_begin();
    desktop_session_diagnose();
    listing->block = window_list_copy(&listing->count);
    if (own_asked)
        listing->own = own_handle();
    desktop_session_report(&listing->report);
    desktop_session_end();
}

void facts_read(Listing* listing)
{
    ssize_t length = readlink("/proc/self/exe", listing->program, sizeof listing->program - 1);
    listing->program[length > 0 ? length : 0] = '\0';
    strcpy(listing->folder, listing->program);
    if (char* slash = strrchr(listing->folder, '/'))
        *slash = '\0';
    gnome_own_copy(listing->program, listing->own_copy);
    gnome_user_folder(listing->user_folder);
    char data[PATH_MAX];
    data_folder(0, data);
    if (!data[0] || !path_join(listing->applications, data, "applications"))
        strcpy(listing->applications, "~/.local/share/applications");
    size_t at = 0;
    for (const char* name : DESKTOP_VARIABLES) {
        const char* value = session_variable(name);
        if (value && at < sizeof listing->variables)
            at += size_t(snprintf(listing->variables + at, sizeof listing->variables - at,
                                  "%s%s=%s", at ? ", " : "", name, value));
    }
    if (at == 0)
        strcpy(listing->variables, "no desktop variable set");
    size_t major = strcspn(listing->report.shell_version, ".");
    memcpy(listing->major, listing->report.shell_version, major);
    listing->major[major] = '\0';
}

// The variable that names the route's desktop, NAME=value, into text.
void route_variable(const RouteText& route, char (&text)[PATH_MAX])
{
    const char* name = route.variable;
    if (strcmp(name, "SWAYSOCK") == 0 && !session_variable(name))
        name = "I3SOCK";
    const char* value = session_variable(name);
    snprintf(text, sizeof text, "%s=%s", name, value ? value : "");
}

// Every value a text may name, for this listing.
struct Slots {
    Slot slot[22];
};

Slots slots_of(const Listing& listing)
{
    const DesktopReport& report = listing.report;
    return {{
        {"display", session_variable("DISPLAY")},
        {"wayland", session_variable("WAYLAND_DISPLAY")},
        {"runtime", session_variable("XDG_RUNTIME_DIR")},
        {"sway", session_variable("SWAYSOCK") ? session_variable("SWAYSOCK")
                                               : session_variable("I3SOCK")},
        {"bus", session_variable("DBUS_SESSION_BUS_ADDRESS")},
        {"xauthority", session_variable("XAUTHORITY")},
        {"variables", listing.variables},
        {"route", report.route == ROUTE_NONE ? "the desktop" : route_text(report.route).name},
        {"detail", report.detail},
        {"error", report.error[0] ? report.error : "the shell gave no message"},
        {"reason", report.error[0] ? report.error : "nothing"},
        {"version", report.shell_version},
        {"major", listing.major},
        {"user_folder", listing.user_folder},
        {"own_copy", listing.own_copy},
        {"found", listing.found},
        {"program", listing.program},
        {"folder", listing.folder},
        {"applications", listing.applications},
        {"pattern", listing.typed, true},
        {"handle", listing.handle},
        {"compositor", report.compositor_said},
    }};
}

void explain(FILE* out, Explanation explanation, const Listing& listing)
{
    Slots slots = slots_of(listing);
    explanation_write(out, explanation, slots.slot, sizeof slots.slot / sizeof slots.slot[0]);
}

// Whether the shell runs a copy of the extension other than this kova's,
// which this kova's could replace.
bool other_copy_runs(const Listing& listing)
{
    char metadata[PATH_MAX];
    return listing.report.detail[0] && path_join(metadata, listing.own_copy, "metadata.json") &&
        access(metadata, F_OK) == 0 && !gnome_same_copy(listing.report.detail, listing.own_copy);
}

// Why nothing was listed, on out. The desktop not answering in time
// explains any step noted on the way but a file that could not be read.
void explain_failure(FILE* out, Listing* listing)
{
    static const Explanation DIRECT[] = {
        EXPLAIN_STOPPED,              // STEP_NONE
        EXPLAIN_NO_VARIABLES,         // STEP_NO_VARIABLES
        EXPLAIN_NO_MODULE,            // STEP_NO_MODULE
        EXPLAIN_X_UNREACHABLE,        // STEP_X_UNREACHABLE
        EXPLAIN_X_REFUSED,            // STEP_X_REFUSED
        EXPLAIN_X_AUTHORITY_STALLED,  // STEP_X_AUTHORITY_STALLED, even when timed out
        EXPLAIN_SWAY_UNREACHABLE,     // STEP_SWAY_UNREACHABLE
        EXPLAIN_WAYLAND_UNREACHABLE,  // STEP_WAYLAND_UNREACHABLE
        EXPLAIN_NO_WINDOW_LIST,       // STEP_NO_WINDOW_LIST
        EXPLAIN_GNOME_NOT_INSTALLED,  // STEP_GNOME_EXTENSION_UNKNOWN, unless found
        EXPLAIN_GNOME_DISABLED,       // STEP_GNOME_EXTENSION_DISABLED
        EXPLAIN_GNOME_OUT_OF_DATE,    // STEP_GNOME_EXTENSION_OUT_OF_DATE
        EXPLAIN_GNOME_ERROR,          // STEP_GNOME_EXTENSION_ERROR
        EXPLAIN_GNOME_SILENT,         // STEP_GNOME_EXTENSION_SILENT
    };
    static_assert(sizeof DIRECT / sizeof DIRECT[0] == STEP_COUNT);
    const DesktopReport& report = listing->report;
    // A file system that did not answer spent the time itself.
    DesktopStep step = report.step >= STEP_COUNT ||
            (report.timed_out && report.step != STEP_X_AUTHORITY_STALLED)
        ? STEP_NONE
        : report.step;
    Explanation explanation = DIRECT[step];
    if (step == STEP_GNOME_EXTENSION_UNKNOWN && gnome_copy_found(listing->found))
        explanation = EXPLAIN_GNOME_SINCE_LOGIN;
    explain(out, explanation, *listing);
    bool may_replace = step == STEP_GNOME_EXTENSION_OUT_OF_DATE ||
        step == STEP_GNOME_EXTENSION_ERROR || step == STEP_GNOME_EXTENSION_SILENT;
    if (may_replace && other_copy_runs(*listing))
        explain(out, EXPLAIN_GNOME_OTHER_COPY, *listing);
    if (report.compositor_said[0])
        explain(out, EXPLAIN_COMPOSITOR_SAID, *listing);
}

// The route, and what the KWin script route says of the grant.
void route_write(FILE* out, Listing* listing)
{
    const RouteText& route = route_text(listing->report.route);
    char variable[PATH_MAX];
    route_variable(route, variable);
    fprintf(out, "desktop: %s, ", route.name);
    visible_write(out, variable, strlen(variable));
    fputc('\n', out);
    if (listing->report.route == ROUTE_KWIN_SCRIPT)
        explain(out,
                kwin_grant_find(listing->program, listing->found) ? EXPLAIN_KWIN_GRANT_REFUSED
                                                                  : EXPLAIN_KWIN_UNGRANTED,
                *listing);
}

// The entries in kova's order, the pick marked with a leading >.
void entries_write(FILE* out, const Listing& listing, const WindowPick& pick)
{
    bool marks = pick.kind == PICK_MATCH || pick.kind == PICK_OWN;
    fputs("  jumpable     pid  title\n", out);
    for (uint32_t i = 0; i < listing.count; i++) {
        SWENTRY entry = window_list_entry(listing.block, i);
        entry.swctl.szSwtitle[MAXNAMEL] = '\0';
        char pid[16] = "-";
        if (entry.swctl.idProcess != 0)
            snprintf(pid, sizeof pid, "%u", entry.swctl.idProcess);
        fprintf(out, "%c %-8s %7s  ", marks && pick.index == i ? '>' : ' ',
                entry.swctl.fbJump & SWL_JUMPABLE ? "yes" : "no", pid);
        visible_write(out, entry.swctl.szSwtitle, strlen(entry.swctl.szSwtitle));
        fputc('\n', out);
    }
    if (listing.count == 0)
        fputs("  (no windows)\n", out);
}

void verdict_of(FILE* out, Listing* listing, const WindowPick& pick, bool check_only)
{
    Verdict verdict;
    switch (pick.kind) {
    case PICK_NOTHING_ASKED:
        return;
    case PICK_TOO_LONG:
        verdict = VERDICT_TOO_LONG;
        break;
    case PICK_MATCH:
        verdict = check_only ? VERDICT_READY : VERDICT_SWITCH;
        break;
    case PICK_NO_MATCH:
        verdict = listing->pattern[0] ? VERDICT_NO_MATCH : VERDICT_EMPTY;
        break;
    case PICK_OWN:
        verdict = VERDICT_OWN;
        break;
    case PICK_OWN_UNLISTED:
        snprintf(listing->handle, sizeof listing->handle, "0x%x", listing->own);
        verdict = VERDICT_OWN_UNLISTED;
        break;
    default:
        verdict = listing->report.route == ROUTE_WLR_TOPLEVELS ? VERDICT_NO_OWN_NO_PROCESSES
                                                               : VERDICT_NO_OWN;
        break;
    }
    Slots slots = slots_of(*listing);
    verdict_write(out, verdict, slots.slot, sizeof slots.slot / sizeof slots.slot[0]);
}

// The pattern as the words gave it: upper-casing keeps every byte's
// place, and the pattern is the words before the one with /r joined by
// one blank, so it is the first length bytes of all the words so joined.
void typed_pattern(int count, const char* const* words, uint32_t length,
                   char (&typed)[PATTERN_MAX + 1])
{
    uint32_t at = 0;
    for (int i = 0; i < count && at < length; i++) {
        if (i > 0)
            typed[at++] = ' ';
        for (const char* c = words[i]; *c && at < length; c++)
            typed[at++] = *c;
    }
    typed[at] = '\0';
}

// What kova-list was asked for. Its options come before the pattern's
// words: the first word that is none, or the words after --, are the
// pattern's (a lone - is a word).
enum ListMode {
    MODE_LISTING,  // the listing, and the pick for the words
    MODE_TITLES,   // --titles
    MODE_HELP,     // -h, --help
    MODE_VERSION,  // --version
    MODE_REFUSED,  // a word it does not take, said on err
};

struct ListOptions {
    ListMode mode;
    int first_word;  // of argv: the pattern's first word, or argc
};

ListOptions options_read(int argc, const char* const* argv, FILE* err)
{
    ListOptions options = {MODE_LISTING, 1};
    for (; options.first_word < argc; options.first_word++) {
        const char* word = argv[options.first_word];
        if (word[0] != '-' || word[1] == '\0')
            break;
        if (strcmp(word, "--") == 0) {
            options.first_word++;
            break;
        }
        if (strcmp(word, "-h") == 0 || strcmp(word, "--help") == 0)
            return {MODE_HELP, argc};
        if (strcmp(word, "--version") == 0)
            return {MODE_VERSION, argc};
        if (strcmp(word, "--titles") != 0) {
            option_error_write(err, OPTION_UNKNOWN, word);
            return {MODE_REFUSED, argc};
        }
        options.mode = MODE_TITLES;
    }
    if (options.mode == MODE_TITLES && options.first_word < argc) {
        option_error_write(err, OPTION_TITLES_WITH_WORDS, argv[options.first_word]);
        return {MODE_REFUSED, argc};
    }
    return options;
}

// The title of a jumpable entry as --titles prints it, into title; false
// for none. The matcher drops a title's leading and trailing blanks, so
// they are dropped here too, and the rest matches the window as a
// pattern. A title with a control character is left out: it could not
// stand on a line of its own (a newline), nor reach a terminal as it is.
bool title_for_completion(const SWENTRY& entry, char (&title)[MAXNAMEL + 1])
{
    if (!(entry.swctl.fbJump & SWL_JUMPABLE))
        return false;
    const char* start = entry.swctl.szSwtitle;
    size_t length = strnlen(start, MAXNAMEL);
    while (length > 0 && *start == ' ') {
        start++;
        length--;
    }
    while (length > 0 && start[length - 1] == ' ')
        length--;
    if (length == 0 || !visible_as_it_stands(start, length))
        return false;
    memcpy(title, start, length);
    title[length] = '\0';
    return true;
}

// --titles: one request as kova's, no diagnosis, nothing on err. Returns
// 0 listed (no window included), 2 when no route served the session.
int titles_write(FILE* out)
{
    desktop_session_begin();
    uint32_t count = 0;
    unsigned char* block = window_list_copy(&count);
    DesktopReport report;
    desktop_session_report(&report);
    desktop_session_end();
    bool listed = block && report.route != ROUTE_NONE && !report.list_failed;
    char title[MAXNAMEL + 1];
    for (uint32_t i = 0; listed && i < count; i++)
        if (title_for_completion(window_list_entry(block, i), title)) {
            fputs(title, out);
            fputc('\n', out);
        }
    free(block);
    return listed ? 0 : 2;
}

}  // namespace

int list_windows(int argc, const char* const* argv, FILE* out, FILE* err)
{
    ListOptions options = options_read(argc, argv, err);
    switch (options.mode) {
    case MODE_HELP:
        fputs(LIST_HELP, out);
        return 0;
    case MODE_VERSION:
        fputs("kova-list (kova) " KOVA_VERSION "\n", out);
        return 0;
    case MODE_REFUSED:
        return 2;
    case MODE_TITLES:
        return titles_write(out);
    case MODE_LISTING:
        break;
    }
    auto* listing = static_cast<Listing*>(calloc(1, sizeof(Listing)));
    if (!listing)
        return 2;
    uint32_t length = 0;
    bool check_only = false;
    int count = argc - options.first_word;
    const char* const* words_given = argv + options.first_word;
    WordsVerdict words =
        request_from_words(count, words_given, listing->pattern, &length, &check_only);
    typed_pattern(count, words_given, length, listing->typed);
    read_desktop(listing, words == WORDS_REQUEST && names_own_window(listing->pattern, length));
    facts_read(listing);

    bool listed = listing->block && listing->report.route != ROUTE_NONE &&
        !listing->report.list_failed;
    if (listed) {
        WindowPick pick = window_pick(words, listing->pattern, length, listing->block,
                                      listing->count, listing->own);
        route_write(out, listing);
        entries_write(out, *listing, pick);
        verdict_of(out, listing, pick, check_only);
    } else {
        explain_failure(err, listing);
    }
    free(listing->block);
    free(listing);
    return listed ? 0 : 2;
}

extern "C" int kova_list_main(int argc, const char* const* argv)
{
    int code = list_windows(argc, argv, stdout, stderr);
    fflush(stdout);
    return code;
}
