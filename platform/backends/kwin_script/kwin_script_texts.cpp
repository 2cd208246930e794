// The KWin script route in kova-list's words.
#include "platform/backends/kwin_script/kwin_script_texts.h"

#include <cstring>

#include "platform/backends/kwin_script/kwin_grant.h"
#include "platform/shared/posix/data_folders.h"

// Holds the two notes about KWin's faster route and chooses between them after a request.
// kwin_script_facts looks for a .desktop file that names the program, adds one fact to the report
// and points facts->note at the text that uses it. The fact's name, "found" or "applications", is
// the placeholder in that text, so the two must change together. KWIN_SCRIPT_ROUTE carries the
// function as a pointer.
const StepText KWIN_UNGRANTED = {
    "note: KWin offers its window management, the faster route, only to a program\n"
    "that a .desktop file names, and none names\n"
    "  {program}\n"
    "so it takes the KWin script route, as a kova that none names does. To grant\n"
    "the faster route to this kova-list and the kova beside it (KWin reads the\n"
    "files without a restart):\n"
    "    mkdir -p {applications} && for name in kova kova-list; do\n"
    "      printf '%s\\n' '[Desktop Entry]' Type=Application \"Name=$name\" NoDisplay=true \\\n"
    "        \"Exec={folder}/$name\" X-KDE-Wayland-Interfaces=org_kde_plasma_window_management \\\n"
    "        > \"{applications}/$name.desktop\"; done\n",
    false,
};

const StepText KWIN_GRANT_REFUSED = {
    "note: the .desktop file {found}\n"
    "names {program} for KWin's window management, and yet\n"
    "KWin did not grant it, so it takes the KWin script route.\n"
    "  A KWin of KDE Frameworks 6 reads such files only through the session's XDG menu\n"
    "  ($XDG_MENU_PREFIX applications.menu), which a kwin_wayland started on its own\n"
    "  may lack; a Plasma session has one.\n",
    false,
};

namespace {

void kwin_script_facts(const DesktopReport*, const char* program, RouteFacts* facts)
{
    // The slot is counted before it is filled, so both branches below must set its name and value.
    ReportFact& fact = facts->fact[facts->count++];
    if (kwin_grant_find(program, fact.value)) {
        fact.name = "found";
        facts->note = &KWIN_GRANT_REFUSED;
        return;
    }
    fact.name = "applications";
    char data[PATH_MAX];
    data_folder(0, data);
    // With no data folder, or a path that cannot be joined, the note still shows a usable command:
    // the shell expands the unquoted ~ in its mkdir.
    if (!data[0] || !path_join(fact.value, data, "applications"))
        strcpy(fact.value, "~/.local/share/applications");
    facts->note = &KWIN_UNGRANTED;
}

}  // namespace

// a KWin script of kova's own, over the session bus
const RouteText KWIN_SCRIPT_ROUTE = {"KWin script, over the session bus",
                                     {"DBUS_SESSION_BUS_ADDRESS"}, true, kwin_script_facts};
