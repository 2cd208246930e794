// kova-demo: kova on a private virtual desktop, for a first look without a
// desktop of one's own. Starts Xvfb and twm (the smallest window manager
// Debian has: the demo's packages are the build's and these two) with a
// few windows of known titles, runs kova with the words given, and shows
// which window had the input focus before and after, and kova's exit code.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/x_test_desktop.h"

namespace {

const char* const TITLES[] = {"Mail - Inbox", "Editor - notes.txt",
                              "Music Player", "Terminal"};
const char* const OUTCOMES[] = {"FOCUS", "READY", "ERROR"};

std::string describe(XClient* x, xcb_window_t window)
{
    if (window == XCB_WINDOW_NONE)
        return "none";
    char id[16];
    snprintf(id, sizeof id, "0x%08x", window);
    return std::string(id) + " \"" + x_window_title(x, window) + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    TestDesktop desktop;
    if (!test_desktop_start(&desktop, TWM, {.ready = READY_MANAGING})) {
        fputs("kova-demo: could not start Xvfb with twm\n", stderr);
        return 2;
    }
    XClient x;
    if (!x_client_open(&x)) {
        test_desktop_stop(&desktop);
        return 2;
    }
    printf("Virtual desktop %s (Xvfb, twm), windows oldest first:\n",
           desktop.display.c_str());
    // twm gives the focus to the window under the pointer: the pointer
    // waits in a corner that no window reaches, and the last window made
    // has the focus, as a terminal that was just used would.
    xcb_warp_pointer(x.connection, XCB_WINDOW_NONE, x.root, 0, 0, 0, 0, 799, 599);
    xcb_window_t last = XCB_WINDOW_NONE;
    for (const char* title : TITLES) {
        last = x_toplevel_create(&x, title, {.managed = true});
        printf("  %s\n", describe(&x, last).c_str());
    }
    x_set_input_focus(&x, last);

    std::vector<std::string> command = {KOVA_PATH};
    for (int i = 1; i < argc; i++)
        command.push_back(argv[i]);
    std::string shown = "kova";
    for (size_t i = 1; i < command.size(); i++)
        shown += " '" + command[i] + "'";

    printf("Focus before: %s\n", describe(&x, x_input_focus(&x)).c_str());
    printf("Running: %s\n", shown.c_str());
    fflush(stdout);
    ProgramRun run = run_program(command);
    fputs(run.err.c_str(), stderr);
    fflush(stderr);
    printf("Exit code: %d", run.exit_code);
    if (run.exit_code >= 0 && run.exit_code <= 2)
        printf(" (%s)", OUTCOMES[run.exit_code]);
    printf("\nFocus after:  %s\n", describe(&x, x_input_focus(&x)).c_str());

    x_client_close(&x);
    test_desktop_stop(&desktop);
    return run.exit_code < 0 ? 2 : run.exit_code;
}
