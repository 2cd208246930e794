// The X11 row of the table: Xvfb with openbox (x_test_desktop.h), its
// windows made by a client whose process is gone by the time kova runs,
// the focus read as _NET_ACTIVE_WINDOW once openbox settled. Besides the
// table's: a panel that skips the task bar, and for its row alone a
// terminal of the test's own process, an ancestor of every kova it runs.
#include "tests/support/table_desktop.h"

#include <unistd.h>

#include "tests/support/x_test_desktop.h"

namespace {

const char PANEL[] = "Panel - skipped";
const char TERMINAL[] = "Terminal";

TestDesktop desktop{};
XClient x{};
XClient own{};  // the test process's client, its windows the test's
xcb_window_t windows[TABLE_WINDOWS] = {};
xcb_window_t panel = XCB_WINDOW_NONE;
xcb_window_t terminal = XCB_WINDOW_NONE;
bool up = false;

// The terminal, made on a client of this process's own, and taken away
// again with that client.
bool own_terminal(bool make)
{
    if (!make) {
        if (own.connection) {
            x_window_destroy(&own, terminal);
            x_client_close(&own);
        }
        own = {};
        terminal = XCB_WINDOW_NONE;
        return true;
    }
    if (!x_client_open(&own))
        return false;
    terminal = x_window_create(&own, TERMINAL, {.pid = uint32_t(getpid())});
    return terminal != XCB_WINDOW_NONE;
}

void stop()
{
    own_terminal(false);
    if (x.connection) {
        for (xcb_window_t window : windows)
            if (window != XCB_WINDOW_NONE)
                x_window_destroy(&x, window);
        if (panel != XCB_WINDOW_NONE)
            x_window_destroy(&x, panel);
        x_client_close(&x);
    }
    x = {};
    for (xcb_window_t& window : windows)
        window = XCB_WINDOW_NONE;
    panel = XCB_WINDOW_NONE;
    test_desktop_stop(&desktop);
    up = false;
}

TableStart start(std::string* why)
{
    if (up)
        return TABLE_STARTED;
    if (!test_desktop_start(&desktop, OPENBOX)) {
        *why = "Xvfb with openbox did not start";
        return TABLE_START_FAILED;
    }
    up = true;
    if (!x_client_open_elsewhere(&x) || !x_switch_desktop(&x, 0)) {
        *why = "no client of the test's own on the display";
        return TABLE_START_FAILED;
    }
    for (int window = 0; window < TABLE_WINDOWS; window++) {
        windows[window] = x_window_create(&x, TABLE_TITLES[window]);
        if (windows[window] == XCB_WINDOW_NONE) {
            *why = std::string("openbox did not manage ") + TABLE_TITLES[window];
            return TABLE_START_FAILED;
        }
    }
    panel = x_window_create(&x, PANEL, {.skip_taskbar = true});
    *why = "openbox did not manage the panel";
    return panel == XCB_WINDOW_NONE ? TABLE_START_FAILED : TABLE_STARTED;
}

bool reset()
{
    return x_activate(&x, windows[TABLE_DRAFTS]) &&
        (x_is_hidden(&x, windows[TABLE_HIDDEN]) || x_minimize(&x, windows[TABLE_HIDDEN])) &&
        x_activate(&x, windows[TABLE_EDITOR]);
}

std::string focused()
{
    xcb_window_t active = x_settled_active_window(&x);
    return active == XCB_WINDOW_NONE ? "" : x_window_title(&x, active);
}

ProgramRun run(bool list, const std::vector<std::string>& words, int timeout_ms)
{
    std::vector<std::string> argv = {list ? KOVA_LIST_PATH : KOVA_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_program_for(argv, timeout_ms);
}

pid_t to_stop()
{
    return desktop.xvfb;
}

std::string route()
{
    return "X11, EWMH window manager, DISPLAY=" + desktop.display;
}

// A window a task switcher does not offer is listed and never marked.
const TableDesktop X11 = {
    "X11", start, stop, reset, focused, run, to_stop, route, true, false, nullptr, nullptr,
    {{"only a window no task switcher offers", PANEL, {"panel*"}, false, true, nullptr},
     {"the own window: its parent's, the test's", TERMINAL, {"*"}, true, true, own_terminal}}};

}  // namespace

std::vector<const TableDesktop*> x11_table_desktops()
{
    return {&X11};
}
