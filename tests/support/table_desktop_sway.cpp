// The sway rows of the table, one a route on one headless sway
// (sway_test_desktop.h): its IPC through SWAYSOCK, through an I3SOCK alone
// that names sway's socket, and the wlroots foreign-toplevel protocol
// (neither set); the focus read through sway's IPC, the Hidden one kept in
// the scratchpad. Besides the table's, sway has a window on workspace 2 and
// an Xwayland one named by a Latin-1 WM_NAME alone. Then the wlroots compositors other than sway
// (wlr_compositors.h), a row and a desktop each, read from outside by
// kova-test-wlr over the foreign-toplevel protocol; none of them here
// minimizes a window a client asks it to, so the Hidden one is not hidden
// there.
#include "tests/support/table_desktop.h"

#include <stdlib.h>

#include <sstream>

#include "tests/support/now_ms.h"
#include "tests/support/sway_ipc.h"
#include "tests/support/sway_test_desktop.h"
#include "tests/support/wlr_compositors.h"

namespace {

constexpr int WAIT_MS = 5000;
constexpr int START_MS = 20000;

// What is on the desktop's session for kova and kova-test-wl: DISPLAY never.
void use_desktop(const WaylandDesktop& desktop)
{
    use_wayland_session(desktop.runtime_dir, desktop.wayland_display, "");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// The windows, and those after them, by a program of the session's user's.
bool make_windows(const WaylandDesktop& desktop, SessionProgram* windows,
                  const std::vector<std::string>& after = {})
{
    std::vector<std::string> argv = {wayland_desktop_program(desktop, KOVA_TEST_WL_PATH),
                                     "kova-test"};
    argv.insert(argv.end(), TABLE_TITLES, TABLE_TITLES + TABLE_WINDOWS);
    argv.insert(argv.end(), after.begin(), after.end());
    return !argv[0].empty() &&
        session_program_start(windows, argv, wayland_session_variables(desktop)) &&
        session_program_await(windows, "ready", START_MS);
}

ProgramRun run_kova(bool list, const std::vector<std::string>& words, int timeout_ms)
{
    std::vector<std::string> argv = {list ? KOVA_LIST_PATH : KOVA_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_program_for(argv, timeout_ms);
}

// ---- sway ----

const char AWAY[] = "Away - far";
const char AWAY_WORKSPACE[] = "2";
const char CAFE[] = "Caf\xe9 - X";          // its WM_NAME, Latin-1
const char CAFE_LISTED[] = "Caf\xc3\xa9 - X";  // as kova decodes it

SwayDesktop sway{};
SessionProgram sway_windows{}, sway_x_window{};
SwayIpc ipc{-1, -1};
int64_t ids[TABLE_WINDOWS] = {};
int64_t away = 0, cafe = 0;
bool sway_up = false;

std::string at(int64_t id)
{
    return "[con_id=" + std::to_string(id) + "] ";
}

void sway_stop()
{
    sway_ipc_close(&ipc);
    session_program_stop(&sway_x_window);
    session_program_stop(&sway_windows);
    sway_desktop_stop(&sway);
    sway_up = false;
}

bool sway_listed()
{
    return sway_wait(&ipc, START_MS, "the table's windows", [] {
        std::vector<SwayView> views;
        sway_views(&ipc, &views);
        for (int window = 0; window < TABLE_WINDOWS; window++) {
            ids[window] = 0;
            for (const SwayView& view : views)
                if (view.name == TABLE_TITLES[window])
                    ids[window] = view.id;
            if (ids[window] == 0)
                return false;
        }
        away = 0;
        for (const SwayView& view : views)
            if (view.name == AWAY)
                away = view.id;
        return away != 0;
    });
}

TableStart sway_start(std::string* why)
{
    if (sway_up)
        return TABLE_STARTED;
    if (!sway_desktop_start(&sway)) {
        *why = "sway did not start (its log is on stderr)";
        return TABLE_START_FAILED;
    }
    sway_up = true;
    use_desktop(sway);
    *why = "sway did not list the table's windows and Away on workspace 2";
    if (!sway_ipc_open(&ipc, sway.swaysock, WAIT_MS) ||
        !make_windows(sway, &sway_windows, {AWAY}) || !sway_listed() ||
        !sway_command(&ipc, at(away) + "move to workspace " + AWAY_WORKSPACE))
        return TABLE_START_FAILED;
    return sway_x_window_start(sway, &ipc, wayland_desktop_program(sway, KOVA_TEST_X_PATH),
                               CAFE, &sway_x_window, &cafe, why)
        ? TABLE_STARTED : TABLE_START_FAILED;
}

bool sway_reset()
{
    if (!sway_in_scratchpad(&ipc, ids[TABLE_HIDDEN]) &&
        !sway_command(&ipc, at(ids[TABLE_HIDDEN]) + "move scratchpad"))
        return false;
    return sway_command(&ipc, at(ids[TABLE_DRAFTS]) + "focus") &&
        sway_command(&ipc, at(ids[TABLE_EDITOR]) + "focus") &&
        sway_wait(&ipc, WAIT_MS, "the Editor focused, the Hidden one in the scratchpad", [] {
            return sway_focused_view(&ipc) == ids[TABLE_EDITOR] &&
                sway_in_scratchpad(&ipc, ids[TABLE_HIDDEN]) &&
                sway_workspace_of(&ipc, away) == AWAY_WORKSPACE;
        });
}

std::string sway_focused()
{
    int64_t view = sway_focused_view(&ipc);
    for (int window = 0; window < TABLE_WINDOWS; window++)
        if (view == ids[window])
            return TABLE_TITLES[window];
    if (view == away)
        return AWAY;
    if (view == cafe)
        return CAFE_LISTED;
    return view == 0 ? "" : "(a view not of the table's)";
}

pid_t sway_to_stop()
{
    return sway.compositor;
}

// The variables that choose each route.
ProgramRun sway_ipc_run(bool list, const std::vector<std::string>& words, int timeout_ms)
{
    unsetenv("I3SOCK");
    setenv("SWAYSOCK", sway.swaysock.c_str(), 1);
    return run_kova(list, words, timeout_ms);
}

ProgramRun i3sock_run(bool list, const std::vector<std::string>& words, int timeout_ms)
{
    unsetenv("SWAYSOCK");
    setenv("I3SOCK", sway.swaysock.c_str(), 1);
    return run_kova(list, words, timeout_ms);
}

ProgramRun foreign_toplevel_run(bool list, const std::vector<std::string>& words,
                                int timeout_ms)
{
    unsetenv("SWAYSOCK");
    unsetenv("I3SOCK");
    return run_kova(list, words, timeout_ms);
}

std::string sway_ipc_route()
{
    return "sway IPC, SWAYSOCK=";
}

std::string i3sock_route()
{
    return "sway IPC, I3SOCK=";
}

std::string foreign_toplevel_route()
{
    return "wlroots foreign-toplevel";
}

// The scratchpad is sway's minimized windows; over foreign-toplevel sway
// calls none minimized. Either route switches to a window's workspace, and
// receives a WM_NAME's bytes as they are and reads them as Latin-1.
const std::vector<TableExtra> SWAY_EXTRAS = {
    {"on another workspace: it becomes visible", AWAY, {"away*"}, true, true, nullptr},
    {"an Xwayland window's Latin-1 title", CAFE_LISTED, {"caf*"}, true, true, nullptr},
};
const TableDesktop SWAY_IPC = {"SwayIpc", sway_start, sway_stop, sway_reset, sway_focused,
                               sway_ipc_run, sway_to_stop, sway_ipc_route,
                               true, false, nullptr, nullptr, SWAY_EXTRAS};
const TableDesktop SWAY_IPC_BY_I3SOCK = {"SwayIpcByI3sock", sway_start, sway_stop, sway_reset,
                                         sway_focused, i3sock_run, sway_to_stop, i3sock_route,
                                         true, false, nullptr, nullptr, SWAY_EXTRAS};
const TableDesktop SWAY_FOREIGN_TOPLEVEL = {
    "SwayForeignToplevel", sway_start, sway_stop, sway_reset, sway_focused,
    foreign_toplevel_run, sway_to_stop, foreign_toplevel_route, true, true, nullptr, nullptr,
    SWAY_EXTRAS};

// ---- the other wlroots compositors ----

WaylandDesktop wlr{};
SessionProgram wlr_windows{0, -1, -1, ""};
bool wlr_up = false;

void wlr_stop()
{
    session_program_stop(&wlr_windows);
    wayland_desktop_stop(&wlr);
    wlr_up = false;
}

// kova-test-wlr's list: each toplevel's states, a blank, its title.
std::string wlr_activated(size_t* listed = nullptr)
{
    ProgramRun run = run_program_for({KOVA_TEST_WLR_PATH, "list"}, 2 * WAIT_MS);
    std::istringstream lines(run.out);
    std::string states, title, activated;
    size_t count = 0;
    while (lines >> states && std::getline(lines, title)) {
        count++;
        if (states.find('a') != std::string::npos)
            activated = title.substr(1);
    }
    if (listed)
        *listed = count;
    return activated;
}

template <Compositor COMPOSITOR>
TableStart wlr_start(std::string* why)
{
    if (wlr_up)
        return TABLE_STARTED;
    wlr_up = true;
    if (!compositor_start(&wlr, COMPOSITOR, now_ms() + START_MS, why))
        return TABLE_NOT_HERE;
    use_desktop(wlr);
    ProgramRun offers = run_program_for({KOVA_TEST_WLR_PATH, "list"}, 2 * WAIT_MS);
    if (offers.exit_code == 3) {
        *why = std::string(COMPOSITOR_PROGRAMS[COMPOSITOR]) +
            " offers no zwlr_foreign_toplevel_manager_v1";
        return TABLE_NOT_HERE;
    }
    *why = "the table's windows were not listed";
    if (!make_windows(wlr, &wlr_windows))
        return TABLE_START_FAILED;
    size_t listed = 0;
    for (int64_t deadline = now_ms() + WAIT_MS; now_ms() < deadline;)
        if (wlr_activated(&listed), listed == TABLE_WINDOWS)
            return TABLE_STARTED;
    return TABLE_START_FAILED;
}

bool wlr_reset()
{
    for (int window : {TABLE_DRAFTS, TABLE_EDITOR})
        if (run_program_for({KOVA_TEST_WLR_PATH, "activate", TABLE_TITLES[window]}, 2 * WAIT_MS)
                .exit_code != 0)
            return false;
    for (int64_t deadline = now_ms() + WAIT_MS; now_ms() < deadline;)
        if (wlr_activated() == TABLE_TITLES[TABLE_EDITOR])
            return true;
    return false;
}

std::string wlr_focused()
{
    return wlr_activated();
}

pid_t wlr_to_stop()
{
    return wlr.compositor;
}

#define WLR_ROW(NAME, COMPOSITOR)                                                         \
    {NAME, wlr_start<COMPOSITOR>, wlr_stop, wlr_reset, wlr_focused, run_kova, wlr_to_stop, \
     foreign_toplevel_route, false, true, nullptr, nullptr, {}}

const TableDesktop WLR[] = {
    WLR_ROW("WlrLabwc", LABWC),
    WLR_ROW("WlrWayfire", WAYFIRE),
    WLR_ROW("WlrPhoc", PHOC),
    WLR_ROW("WlrCage", CAGE),
};

}  // namespace

std::vector<const TableDesktop*> sway_table_desktops()
{
    return {&SWAY_IPC, &SWAY_IPC_BY_I3SOCK, &SWAY_FOREIGN_TOPLEVEL,
            &WLR[0], &WLR[1], &WLR[2], &WLR[3]};
}
