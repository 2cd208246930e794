// The KWin rows of the table, on one headless KWin (kwin_test_desktop.h):
// the native route, a copy of kova that a .desktop file grants KWin's
// window management; the script route of a copy that none grants, which
// tries the native route first; and that copy with no compositor at
// WAYLAND_DISPLAY, so that the script route alone waits on KWin. The
// focus is read from outside by kova-test-plasma, a second client of the
// window management.
#include "tests/support/table_desktop.h"

#include "tests/support/kwin_test_desktop.h"

namespace {

constexpr int WAIT_MS = 5000;
// A WAYLAND_DISPLAY where no compositor listens: the native route fails
// at once, so the script route has the request's whole time to itself.
const char NO_COMPOSITOR[] = "WAYLAND_DISPLAY=kova-no-compositor";

KwinDesktop desktop{};
SessionProgram windows{};
std::string kova, kova_undeclared, kova_list, kova_list_undeclared, plasma;
bool up = false;

// kova-test-plasma, after the action when one is given.
bool look(PlasmaSeen* seen, const std::vector<std::string>& action = {})
{
    return kwin_plasma_look(plasma, seen, action);
}

bool hidden_minimized(const PlasmaSeen& seen)
{
    return seen.minimized == std::vector<std::string>{TABLE_TITLES[TABLE_HIDDEN]};
}

void stop()
{
    session_program_stop(&windows);
    kwin_desktop_stop(&desktop);
    up = false;
}

TableStart start(std::string* why)
{
    if (up)
        return TABLE_STARTED;
    if (!kwin_desktop_start(&desktop)) {
        *why = "KWin did not start (its log is on stderr)";
        return TABLE_START_FAILED;
    }
    up = true;
    use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
    kova = kwin_desktop_program(desktop, KOVA_PATH, "kova", true);
    kova_undeclared = kwin_desktop_program(desktop, KOVA_PATH, "kova-undeclared", false);
    kova_list = kwin_desktop_program(desktop, KOVA_LIST_PATH, "kova-list", true);
    kova_list_undeclared =
        kwin_desktop_program(desktop, KOVA_LIST_PATH, "kova-list-undeclared", false);
    plasma = kwin_desktop_program(desktop, KOVA_TEST_PLASMA_PATH, "kova-test-plasma", true);
    *why = "KWin did not announce the table's windows";
    bool started = !kova.empty() && !kova_undeclared.empty() && !kova_list.empty() &&
        !kova_list_undeclared.empty() && !plasma.empty() &&
        kwin_windows_start(desktop, KOVA_TEST_WL_PATH,
                           {TABLE_TITLES, TABLE_TITLES + TABLE_WINDOWS}, plasma, &windows);
    return started ? TABLE_STARTED : TABLE_START_FAILED;
}

bool reset()
{
    PlasmaSeen seen;
    return look(&seen, {"activate", TABLE_TITLES[TABLE_DRAFTS]}) &&
        look(&seen, {"minimize", TABLE_TITLES[TABLE_HIDDEN]}) &&
        look(&seen, {"activate", TABLE_TITLES[TABLE_EDITOR]}) &&
        seen.active == TABLE_TITLES[TABLE_EDITOR] && hidden_minimized(seen);
}

std::string focused()
{
    PlasmaSeen seen;
    return look(&seen) ? seen.active : "(no answer from kova-test-plasma)";
}

// As the session's user, with the desktop's HOME, where the .desktop
// files that grant KWin's window management are.
ProgramRun run_on(const std::vector<std::string>& start, const std::vector<std::string>& words,
                  int timeout_ms)
{
    std::vector<std::string> argv = {"env", "HOME=" + desktop.directory};
    argv.insert(argv.end(), start.begin(), start.end());
    argv.insert(argv.end(), words.begin(), words.end());
    return run_as_session_user(argv, timeout_ms);
}

ProgramRun native_run(bool list, const std::vector<std::string>& words, int timeout_ms)
{
    return run_on({list ? kova_list : kova}, words, timeout_ms);
}

ProgramRun script_run(bool list, const std::vector<std::string>& words, int timeout_ms)
{
    return run_on({list ? kova_list_undeclared : kova_undeclared}, words, timeout_ms);
}

ProgramRun script_alone_run(bool list, const std::vector<std::string>& words, int timeout_ms)
{
    return run_on({NO_COMPOSITOR, list ? kova_list_undeclared : kova_undeclared}, words,
                  timeout_ms);
}

// What the rows watch on the bus is taken in, so that a row's runs are
// heard alone.
pid_t to_stop()
{
    if (!kwin_bus_heard(&desktop, WAIT_MS))
        return 0;
    desktop.heard.clear();
    return desktop.kwin.pid;
}

std::string native_route()
{
    return "KDE Plasma window management";
}

std::string script_route()
{
    return "KWin script";
}

// Whether the listing of the copy lister tells how to grant it the faster
// route: the .desktop file that would name it.
bool grant_told(const std::string& out, const std::string& lister)
{
    return out.find("and none names\n  " + lister + "\n") != std::string::npos;
}

// The script route's listing tells how to grant the faster one.
std::string grant_untold(const std::string& out)
{
    return grant_told(out, kova_list_undeclared) ? "" : "how to grant the native route";
}

// The native route's does not: it is granted.
std::string grant_needlessly_told(const std::string& out)
{
    return grant_told(out, kova_list) ? "how to grant the native route it took" : "";
}

// A run leaves no script file, and a script it asked KWin to load, it
// asked KWin to unload again as it gave up, by the script's name.
std::string scripts_left(size_t loads)
{
    if (!kwin_script_files(desktop).empty())
        return "a script file in the runtime directory";
    if (!kwin_bus_heard(&desktop, WAIT_MS))
        return "no mark back from the bus monitor";
    std::vector<std::string> loaded, unloaded;
    for (const KwinBusCall& call : desktop.heard) {
        if (call.member == "loadScript" && call.strings.size() == 2)
            loaded.push_back(call.sender + " " + call.strings[1]);
        if (call.member == "unloadScript" && call.strings.size() == 1)
            unloaded.push_back(call.sender + " " + call.strings[0]);
    }
    desktop.heard.clear();
    if (unloaded != loaded)
        return std::to_string(loaded.size()) + " scripts loaded, " +
            std::to_string(unloaded.size()) + " of them unloaded";
    if (loads && loaded.size() != loads)
        return std::to_string(loaded.size()) + " scripts loaded, not " + std::to_string(loads);
    return "";
}

std::string left_behind()
{
    return scripts_left(0);
}

// With no compositor to try, the script route is taken at once: one load.
std::string alone_left_behind()
{
    return scripts_left(1);
}

const TableDesktop NATIVE = {"KwinNative", start, stop, reset, focused, native_run, to_stop,
                             native_route, true, false, grant_needlessly_told, left_behind, {}};
const TableDesktop SCRIPT = {"KwinScript", start, stop, reset, focused, script_run, to_stop,
                             script_route, true, false, grant_untold, left_behind, {}};
const TableDesktop SCRIPT_ALONE = {"KwinScriptAlone", start, stop, reset, focused,
                                   script_alone_run, to_stop, script_route, true, false,
                                   grant_untold, alone_left_behind, {}};

}  // namespace

std::vector<const TableDesktop*> kwin_table_desktops()
{
    return {&NATIVE, &SCRIPT, &SCRIPT_ALONE};
}
