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
#include "list/list_texts.h"
#include "list/visible_text.h"
#include "list/window_pick.h"
#include "platform/interface/desktop_session.h"
#include "platform/shared/posix/session_variable.h"

namespace {

// What one run learned: the request's report and list, and the facts of
// this process that the texts name.
struct Listing {
    DesktopReport report;
    unsigned char* block;  // the Window List copy; nullptr without memory
    uint32_t count;
    HSWITCH own;           // for a lone "*" only
    char program[PATH_MAX];  // this executable; "" when /proc does not say
    char folder[PATH_MAX];   // its folder
    char variables[1024];  // "DISPLAY=:0, ..." of the desktop variables set
    RouteFacts facts;      // what the route adds for its texts
    char pattern[PATTERN_MAX + 1];  // upper-cased, as kova matches it
    char typed[PATTERN_MAX + 1];    // as the words gave it, for the texts
    char handle[16];
};

HSWITCH own_entry()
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
        listing->own = own_entry();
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
    size_t at = 0;
    for (uint32_t i = 0; const char* name = desktop_session_variable(i); i++) {
        const char* value = session_variable(name);
        if (value && at < sizeof listing->variables)
            at += size_t(snprintf(listing->variables + at, sizeof listing->variables - at,
                                  "%s%s=%s", at ? ", " : "", name, value));
    }
    if (at == 0)
        strcpy(listing->variables, "no desktop variable set");
    const RouteText* route = listing->report.route;
    if (route && route->facts)
        route->facts(&listing->report, listing->program, &listing->facts);
}

// The variable that names the route's desktop, NAME=value, into text: the
// first of the route's that is set, else its first.
void route_variable(const RouteText& route, char (&text)[PATH_MAX])
{
    const char* name = route.variables[0];
    for (const char* other : route.variables)
        if (other && session_variable(other)) {
            name = other;
            break;
        }
    const char* value = name ? session_variable(name) : nullptr;
    snprintf(text, sizeof text, "%s=%s", name ? name : "", value ? value : "");
}

// Every value a text may name, for this listing: kova-list's own, the
// report's, and the route's facts.
struct Slots {
    Slot slot[10 + REPORT_FACTS_MAX];
    uint32_t count;
};

Slots slots_of(const Listing& listing)
{
    const DesktopReport& report = listing.report;
    Slots slots = {{
        {"variables", listing.variables},
        {"route", report.route ? report.route->name : "the desktop"},
        {"detail", report.detail},
        {"error", report.error},
        {"version", report.version},
        {"said", report.desktop_said},
        {"program", listing.program},
        {"folder", listing.folder},
        {"pattern", listing.typed, true},
        {"handle", listing.handle},
    }, 10};
    for (uint32_t i = 0; i < listing.facts.count && i < REPORT_FACTS_MAX; i++)
        slots.slot[slots.count++] = {listing.facts.fact[i].name, listing.facts.fact[i].value};
    return slots;
}

void explain(FILE* out, const StepText* step, const Listing& listing)
{
    Slots slots = slots_of(listing);
    step_write(out, step, slots.slot, slots.count);
}

// Why nothing was listed, on out. The desktop not answering in time
// explains any step noted on the way, but one whose failure spent the
// time itself.
void explain_failure(FILE* out, const Listing& listing)
{
    const DesktopReport& report = listing.report;
    const RouteFacts& facts = listing.facts;
    const StepText* step = report.step;
    if (!step || (report.timed_out && !step->outlasts_timeout)) {
        explain(out, &LIST_STOPPED, listing);
    } else {
        explain(out, facts.instead ? facts.instead : step, listing);
        if (facts.also)
            explain(out, facts.also, listing);
    }
    if (report.desktop_said[0])
        explain(out, &LIST_DESKTOP_SAID, listing);
}

// The route, and the route's note.
void route_write(FILE* out, const Listing& listing)
{
    const RouteText& route = *listing.report.route;
    char variable[PATH_MAX];
    route_variable(route, variable);
    fprintf(out, "desktop: %s, ", route.name);
    visible_write(out, variable, strlen(variable));
    fputc('\n', out);
    if (listing.facts.note)
        explain(out, listing.facts.note, listing);
}

// The entries in kova's order, the pick marked with a leading >. A
// minimized window (hidden, iconic, in sway's scratchpad) is not visible;
// kova switches to it all the same.
void entries_write(FILE* out, const Listing& listing, const WindowPick& pick)
{
    bool marks = pick.kind == PICK_MATCH || pick.kind == PICK_OWN;
    fputs("  jumpable visible     pid  title\n", out);
    for (uint32_t i = 0; i < listing.count; i++) {
        SWENTRY entry = window_list_entry(listing.block, i);
        entry.swctl.szSwtitle[MAXNAMEL] = '\0';
        char pid[16] = "-";
        if (entry.swctl.idProcess != 0)
            snprintf(pid, sizeof pid, "%u", entry.swctl.idProcess);
        fprintf(out, "%c %-8s %-7s %7s  ", marks && pick.index == i ? '>' : ' ',
                entry.swctl.fbJump & SWL_JUMPABLE ? "yes" : "no",
                entry.swctl.uchVisibility & SWL_INVISIBLE ? "no" : "yes", pid);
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
        verdict = listing->report.route->names_processes ? VERDICT_NO_OWN
                                                         : VERDICT_NO_OWN_NO_PROCESSES;
        break;
    }
    Slots slots = slots_of(*listing);
    verdict_write(out, verdict, slots.slot, slots.count);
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
    bool listed = block && report.route && !report.list_failed;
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

    bool listed = listing->block && listing->report.route && !listing->report.list_failed;
    if (listed) {
        WindowPick pick = window_pick(words, listing->pattern, length, listing->block,
                                      listing->count, listing->own);
        route_write(out, *listing);
        entries_write(out, *listing, pick);
        verdict_of(out, listing, pick, check_only);
    } else {
        explain_failure(err, *listing);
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
