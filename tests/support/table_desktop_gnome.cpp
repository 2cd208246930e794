// The GNOME Shell row of the table: a headless shell with kova's extension
// (gnome_test_desktop.h), kova run as the session's user with DISPLAY on
// the shell's Xwayland as in a GNOME session; the focus read from outside
// by the test's own call of the extension's List, the windows arranged by
// the tests' extension. Besides the table's: a window on workspace 2, and
// one of an X client on the shell's Xwayland.
#include "tests/support/table_desktop.h"

#include <stdlib.h>

#include <algorithm>

#include "tests/support/gnome_test_desktop.h"
#include "tests/support/now_ms.h"

namespace {

constexpr int WAIT_MS = 5000;
constexpr int START_MS = 20000;

const char AWAY[] = "Away - workspace 2";
const char X_WINDOW[] = "X Window - Xwayland";
constexpr size_t NORMAL_WINDOWS = TABLE_WINDOWS + 2;  // and Away's, the X client's

GnomeDesktop desktop{};
SessionProgram made{}, x_made{};
std::string kova, kova_list;
bool up = false;

std::string quoted(TableWindow window)
{
    return std::string("'") + TABLE_TITLES[window] + "'";
}

// The normal windows listed, the one focused and whether the Hidden one
// is minimized; false when the extension did not answer.
bool look(size_t* listed, std::string* focused, bool* hidden_minimized)
{
    GnomeSeen seen;
    if (!gnome_look(&seen))
        return false;
    *listed = seen.titles.size();
    *focused = seen.focused;
    *hidden_minimized = std::find(seen.minimized.begin(), seen.minimized.end(),
                                  TABLE_TITLES[TABLE_HIDDEN]) != seen.minimized.end();
    return true;
}

void stop()
{
    session_program_stop(&x_made);
    session_program_stop(&made);
    gnome_desktop_stop(&desktop);
    up = false;
}

TableStart start(std::string* why)
{
    if (up)
        return TABLE_STARTED;
    if (!gnome_desktop_start(&desktop) || desktop.kova_state != GNOME_EXTENSION_ENABLED) {
        *why = "GNOME Shell with kova's extension did not start (its log is on stderr)";
        return TABLE_START_FAILED;
    }
    up = true;
    use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
    setenv("DISPLAY", desktop.x_display.c_str(), 1);
    setenv("XAUTHORITY", desktop.x_authority.c_str(), 1);
    setenv("HOME", desktop.directory.c_str(), 1);
    kova = gnome_desktop_file(desktop, KOVA_PATH);
    kova_list = gnome_desktop_file(desktop, KOVA_LIST_PATH);
    std::vector<std::string> argv = {gnome_desktop_file(desktop, KOVA_TEST_WL_PATH),
                                     "kova-test"};
    argv.insert(argv.end(), TABLE_TITLES, TABLE_TITLES + TABLE_WINDOWS);
    argv.push_back(AWAY);
    std::vector<std::string> x_variables = gnome_session_variables(desktop);
    x_variables.push_back("DISPLAY=" + desktop.x_display);
    x_variables.push_back("XAUTHORITY=" + desktop.x_authority);
    *why = "GNOME Shell did not list the table's windows";
    if (kova.empty() || kova_list.empty() || argv[0].empty() ||
        !session_program_start(&made, argv, gnome_session_variables(desktop)) ||
        !session_program_await(&made, "ready", START_MS))
        return TABLE_START_FAILED;
    *why = "no X window on the shell's Xwayland";
    if (desktop.x_display.empty() ||
        !session_program_start(&x_made,
                               {gnome_desktop_file(desktop, KOVA_TEST_X_PATH), "windows",
                                X_WINDOW},
                               x_variables) ||
        !session_program_await(&x_made, "ready", START_MS))
        return TABLE_START_FAILED;
    *why = "GNOME Shell did not list the windows, Away on workspace 2";
    size_t listed = 0;
    std::string focused;
    bool minimized;
    for (int64_t deadline = now_ms() + START_MS; now_ms() < deadline;)
        if (look(&listed, &focused, &minimized) && listed == NORMAL_WINDOWS)
            return gnome_test_call("MoveToWorkspace", {std::string("'") + AWAY + "'", "1"}) ==
                    "true"
                ? TABLE_STARTED : TABLE_START_FAILED;
    return TABLE_START_FAILED;
}

bool reset()
{
    if (gnome_test_call("ShowWorkspace", {"0"}) != "true" ||
        gnome_test_call("Focus", {quoted(TABLE_DRAFTS)}) != "true" ||
        gnome_test_call("Minimize", {quoted(TABLE_HIDDEN)}) != "true" ||
        gnome_test_call("Focus", {quoted(TABLE_EDITOR)}) != "true")
        return false;
    size_t listed = 0;
    std::string focused;
    bool minimized = false;
    for (int64_t deadline = now_ms() + WAIT_MS; now_ms() < deadline;)
        if (look(&listed, &focused, &minimized) && focused == TABLE_TITLES[TABLE_EDITOR] &&
            minimized && gnome_test_call("WorkspaceOf", {std::string("'") + AWAY + "'"}) == "1")
            return true;
    return false;
}

std::string focused()
{
    size_t listed = 0;
    std::string title;
    bool minimized;
    return look(&listed, &title, &minimized) ? title : "(no List from kova's extension)";
}

ProgramRun run(bool list, const std::vector<std::string>& words, int timeout_ms)
{
    std::vector<std::string> argv = {list ? kova_list : kova};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_as_session_user(argv, timeout_ms);
}

pid_t to_stop()
{
    return desktop.shell.pid;
}

std::string route()
{
    return "GNOME Shell through kova's extension";
}

// Either is focused on whichever workspace it is.
const TableDesktop GNOME = {
    "GnomeShell", start, stop, reset, focused, run, to_stop, route, true, false, nullptr, nullptr,
    {{"on another workspace: it is shown", AWAY, {"away*"}, true, true, nullptr},
     {"an Xwayland window", X_WINDOW, {"x window*"}, true, true, nullptr}}};

}  // namespace

std::vector<const TableDesktop*> gnome_table_desktops()
{
    return {&GNOME};
}
