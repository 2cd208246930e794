// kova-list's texts. Each explanation says what is missing and then, indented,
// what the user can do: the step, with its commands where there are any.
#include "list/list_texts.h"

#include <cstring>

#include "list/visible_text.h"

namespace {

// name, variable, indexed by DesktopRoute.
const RouteText ROUTES[] = {
    {"none", ""},
    {"X11", "DISPLAY"},
    {"X11, EWMH window manager", "DISPLAY"},
    {"X11, window manager without EWMH (the windows it marks with WM_STATE)", "DISPLAY"},
    {"X11, no window manager (the mapped top-level windows with a title)", "DISPLAY"},
    {"sway IPC", "SWAYSOCK"},
    {"wlroots foreign-toplevel (zwlr_foreign_toplevel_manager_v1)", "WAYLAND_DISPLAY"},
    {"KDE Plasma window management (org_kde_plasma_window_management)", "WAYLAND_DISPLAY"},
    {"KWin script, over the session bus", "DBUS_SESSION_BUS_ADDRESS"},
    {"GNOME Shell through kova's extension kova@kova.invalid", "DBUS_SESSION_BUS_ADDRESS"},
};
static_assert(sizeof ROUTES / sizeof ROUTES[0] == ROUTE_COUNT);

// What the GNOME texts share: the shell reads an extension's files only as
// it starts, and the command that enables kova's.
#define GNOME_SERVES "kova-list: GNOME Shell serves kova only through kova's extension kova@kova.invalid"
#define GNOME_LOG_OUT                                                          \
    "log out and back in once (GNOME Shell under Wayland cannot restart\n"   \
    "  in place, and it reads an extension's files only as it starts)"
#define GNOME_ENABLE "    gnome-extensions enable kova@kova.invalid\n"

// Indexed by Explanation.
const char* const EXPLANATIONS[] = {
    // EXPLAIN_NO_VARIABLES
    "kova-list: no desktop serves this session: neither DISPLAY nor WAYLAND_DISPLAY\n"
    "is set, and kova asks only the desktop that the session's variables name.\n"
    "  Run kova in a terminal of your desktop, or set the variable that names it\n"
    "  (DISPLAY=:0 for the first local X server, say).\n",
    // EXPLAIN_NO_MODULE
    "kova-list: kova's module {detail} for this session's desktop did not load:\n"
    "it is missing beside kova's library, or a library it needs is.\n"
    "  Install kova again (or build it again).\n",
    // EXPLAIN_X_UNREACHABLE
    "kova-list: no X server takes a connection at DISPLAY={display}.\n"
    "  Check DISPLAY: it names the X server of your session (ssh -X sets it for a\n"
    "  forwarded one).\n",
    // EXPLAIN_X_REFUSED
    "kova-list: the X server at DISPLAY={display} refused kova's connection, saying\n"
    "\"{reason}\". It asks for a cookie that kova did not have.\n"
    "  kova reads the cookie from the file that XAUTHORITY names ({xauthority}),\n"
    "  else from ~/.Xauthority; `xauth list` shows what is there.\n",
    // EXPLAIN_X_AUTHORITY_STALLED
    "kova-list: the X authority file, which holds the cookie for DISPLAY={display},\n"
    "could not be read in time: its file system did not answer within the request's\n"
    "2.5 s (the file that XAUTHORITY names ({xauthority}), else ~/.Xauthority).\n"
    "  A home on NFS or sshfs whose server stopped answering does this. kova answers\n"
    "  ERROR (exit status 2) there too, within 3 s; a program that calls KOVA2 gets\n"
    "  ERROR at once while that read is still under way. Try again once the file\n"
    "  system answers.\n",
    // EXPLAIN_SWAY_UNREACHABLE
    "kova-list: nothing takes a connection at sway's IPC socket (SWAYSOCK, or I3SOCK)\n"
    "  {sway}\n"
    "and no other route serves the session.\n"
    "  The variable may be left from a sway that has ended: check it, or unset it.\n",
    // EXPLAIN_WAYLAND_UNREACHABLE
    "kova-list: no compositor answers at WAYLAND_DISPLAY={wayland} (a socket in\n"
    "XDG_RUNTIME_DIR={runtime}, or a full path), and no other route serves the\n"
    "session.\n"
    "  Check WAYLAND_DISPLAY and XDG_RUNTIME_DIR: they name your session's compositor.\n",
    // EXPLAIN_NO_WINDOW_LIST
    "kova-list: the compositor at WAYLAND_DISPLAY={wayland} offers kova no window\n"
    "list: neither zwlr_foreign_toplevel_manager_v1 (wlroots) nor\n"
    "org_kde_plasma_window_management (KDE), and neither KWin nor GNOME Shell answers\n"
    "on the session bus (DBUS_SESSION_BUS_ADDRESS={bus}).\n"
    "  kova serves sway and the other wlroots compositors, KDE Plasma and GNOME Shell\n"
    "  under Wayland, and every X11 desktop. On KDE Plasma, KWin offers its window\n"
    "  management only to a program that a .desktop file names, and its script\n"
    "  route needs the session bus.\n",
    // EXPLAIN_STOPPED
    "kova-list: the desktop stopped answering: no window list came from {route}\n"
    "within the request's 2.5 s ({variables}).\n"
    "  kova answers ERROR (exit status 2) there too, within 3 s. Try again once the\n"
    "  desktop answers: it may be stopped, or too busy.\n",
    // EXPLAIN_GNOME_SINCE_LOGIN
    GNOME_SERVES ",\n"
    "which this shell does not know: it was installed after the session started, in\n"
    "  {found}\n"
    "  To use it, " GNOME_LOG_OUT ",\n"
    "  and enable it:\n" GNOME_ENABLE,
    // EXPLAIN_GNOME_NOT_INSTALLED
    GNOME_SERVES ",\n"
    "which is not installed. To install this kova's copy:\n"
    "    mkdir -p {user_folder} && cp -r {own_copy} {user_folder}/\n"
    "  then " GNOME_LOG_OUT ",\n"
    "  and enable it:\n" GNOME_ENABLE,
    // EXPLAIN_GNOME_DISABLED
    GNOME_SERVES ",\n"
    "which is installed but disabled:\n"
    "  {detail}\n"
    "  To enable it (no log-out needed):\n" GNOME_ENABLE,
    // EXPLAIN_GNOME_OUT_OF_DATE
    "kova-list: GNOME Shell {version} has kova's extension as out of date:\n"
    "  {detail}\n"
    "Its metadata.json lists the releases of the shell it was made for, and this one\n"
    "is not among them.\n"
    "  A kova whose extension lists {major} is the fix. Until then, add \"{major}\" to the\n"
    "  shell-version list of its metadata.json, or turn the shell's check off for\n"
    "  every extension:\n"
    "    gsettings set org.gnome.shell disable-extension-version-validation true\n"
    "  then " GNOME_LOG_OUT ".\n",
    // EXPLAIN_GNOME_ERROR
    "kova-list: GNOME Shell could not run kova's extension: {error}\n"
    "  {detail}\n"
    "  `gnome-extensions info kova@kova.invalid` and the shell's messages in the\n"
    "  journal (journalctl --user -b) tell more.\n",
    // EXPLAIN_GNOME_SILENT
    "kova-list: GNOME Shell has kova's extension enabled, and yet it did not answer\n"
    "kova's List:\n"
    "  {detail}\n"
    "  `gnome-extensions info kova@kova.invalid` and the shell's messages in the\n"
    "  journal (journalctl --user -b) tell more.\n",
    // EXPLAIN_GNOME_OTHER_COPY
    "  The shell runs a copy other than this kova's, which lies in\n"
    "  {own_copy}\n"
    "  To put this kova's in its place:\n"
    "    rm -rf {detail} && mkdir -p {user_folder} && cp -r {own_copy} {user_folder}/\n"
    "  then " GNOME_LOG_OUT ".\n",
    // EXPLAIN_KWIN_UNGRANTED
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
    // EXPLAIN_KWIN_GRANT_REFUSED
    "note: the .desktop file {found}\n"
    "names {program} for KWin's window management, and yet\n"
    "KWin did not grant it, so it takes the KWin script route.\n"
    "  A KWin of KDE Frameworks 6 reads such files only through the session's XDG menu\n"
    "  ($XDG_MENU_PREFIX applications.menu), which a kwin_wayland started on its own\n"
    "  may lack; a Plasma session has one.\n",
    // EXPLAIN_COMPOSITOR_SAID
    "kova-list: the compositor's last word to kova was:\n"
    "  {compositor}\n",
};
static_assert(sizeof EXPLANATIONS / sizeof EXPLANATIONS[0] == EXPLAIN_COUNT);

// Indexed by Verdict; {pattern} is the pattern as the words gave it, before
// kova upper-cases it, as one shell word.
const char* const VERDICTS[] = {
    // VERDICT_SWITCH
    "kova {pattern} switches to the window marked >.\n",
    // VERDICT_READY
    "kova {pattern} /r finds the window marked > and answers READY (exit status 1).\n",
    // VERDICT_NO_MATCH
    "No jumpable window's title matches {pattern}: kova answers ERROR (exit status 2).\n",
    // VERDICT_EMPTY
    "The pattern is empty, which matches no title (a word with /r in it ends the\n"
    "pattern): kova answers ERROR (exit status 2).\n",
    // VERDICT_TOO_LONG
    "The words make a pattern of more than 63 bytes, which kova refuses: ERROR\n"
    "(exit status 2).\n",
    // VERDICT_OWN
    "kova '*' switches to its own window, marked > (/r does not stop it).\n",
    // VERDICT_OWN_UNLISTED
    "kova '*' switches to its own window {handle}, which the list does not show.\n",
    // VERDICT_NO_OWN
    "No window here is kova's own: none belongs to kova-list's process or to one\n"
    "of its ancestors (the terminal it runs in). kova '*' answers ERROR (exit status 2).\n",
    // VERDICT_NO_OWN_NO_PROCESSES
    "No window here is kova's own: this route names no window's process. kova '*'\n"
    "answers ERROR (exit status 2).\n",
};
static_assert(sizeof VERDICTS / sizeof VERDICTS[0] == VERDICT_COUNT);

// Indexed by OptionError; {word} is the word given, as one shell word.
const char* const OPTION_ERRORS[] = {
    // OPTION_UNKNOWN
    "kova-list: no option {word}. A pattern that starts with - comes after --:\n"
    "    kova-list -- {word}\n"
    "  kova-list --help lists the options.\n",
    // OPTION_TITLES_WITH_WORDS
    "kova-list: --titles takes no words, and {word} is one.\n"
    "  kova-list --help lists the options.\n",
};
static_assert(sizeof OPTION_ERRORS / sizeof OPTION_ERRORS[0] == OPTION_ERROR_COUNT);

void text_write(FILE* out, const char* text, const Slot* slots, uint32_t count)
{
    while (*text) {
        const char* open = strchr(text, '{');
        const char* close = open ? strchr(open, '}') : nullptr;
        if (!close) {
            fputs(text, out);
            return;
        }
        fwrite(text, 1, size_t(open - text), out);
        size_t length = size_t(close - open - 1);
        const Slot* slot = nullptr;
        for (uint32_t i = 0; i < count && !slot; i++)
            if (strlen(slots[i].name) == length && strncmp(slots[i].name, open + 1, length) == 0)
                slot = &slots[i];
        // An unset variable is "(unset)", or "unset" in the text's own
        // parentheses.
        bool enclosed = open > text && open[-1] == '(' && close[1] == ')';
        if (!slot)
            fwrite(open, 1, length + 2, out);  // a brace of the text itself
        else if (!slot->value)
            fputs(enclosed ? "unset" : "(unset)", out);
        else if (slot->shell_word)
            shell_word_write(out, slot->value, strlen(slot->value));
        else
            visible_write(out, slot->value, strlen(slot->value));
        text = close + 1;
    }
}

}  // namespace

const RouteText& route_text(DesktopRoute route)
{
    return ROUTES[route < ROUTE_COUNT ? route : ROUTE_NONE];
}

void explanation_write(FILE* out, Explanation explanation, const Slot* slots, uint32_t count)
{
    text_write(out, EXPLANATIONS[explanation], slots, count);
}

void verdict_write(FILE* out, Verdict verdict, const Slot* slots, uint32_t count)
{
    text_write(out, VERDICTS[verdict], slots, count);
}

void option_error_write(FILE* err, OptionError error, const char* word)
{
    const Slot slot = {"word", word, true};
    text_write(err, OPTION_ERRORS[error], &slot, 1);
}

const char LIST_HELP[] =
    "Usage: kova-list [--] [PATTERN [WORD...] [/r]]\n"
    "       kova-list --titles\n"
    "Shows the window list of this session as kova sees it, and marks with > the\n"
    "window that kova, given the same words, would switch to. It never switches.\n"
    "\n"
    "  --titles    print the titles of the windows that kova can switch to, one\n"
    "              a line, and nothing else: no title that holds a control\n"
    "              character, and nothing at all without a desktop (for shell\n"
    "              completion)\n"
    "  -h, --help  print this text\n"
    "  --version   print kova's version\n"
    "  --          end the options: every word after it is a word of the pattern\n"
    "\n"
    "Exit status: 0 listed, 2 no desktop serves the session or it did not answer,\n"
    "or a word that is no option. man kova-list tells more.\n";
