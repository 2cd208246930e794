// kova-demo: kova on a private virtual desktop, for a first look without a
// desktop of one's own. Starts Xvfb and openbox with a few windows of known
// titles, runs kova with the words given, and shows which window had the
// focus before and after, and kova's exit code.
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
    if (!test_desktop_start(&desktop, OPENBOX)) {
        fputs("kova-demo: could not start Xvfb with openbox\n", stderr);
        return 2;
    }
    XClient x;
    if (!x_client_open(&x)) {
        test_desktop_stop(&desktop);
        return 2;
    }
    printf("Virtual desktop %s (Xvfb, openbox), windows oldest first:\n",
           desktop.display.c_str());
    for (const char* title : TITLES) {
        xcb_window_t window = x_window_create(&x, title);
        printf("  %s\n", describe(&x, window).c_str());
    }

    std::vector<std::string> command = {KOVA_PATH};
    for (int i = 1; i < argc; i++)
        command.push_back(argv[i]);
    std::string shown = "kova";
    for (size_t i = 1; i < command.size(); i++)
        shown += " '" + command[i] + "'";

    printf("Focus before: %s\n", describe(&x, x_settled_active_window(&x)).c_str());
    printf("Running: %s\n", shown.c_str());
    fflush(stdout);
    ProgramRun run = run_program(command);
    fputs(run.err.c_str(), stderr);
    fflush(stderr);
    printf("Exit code: %d", run.exit_code);
    if (run.exit_code >= 0 && run.exit_code <= 2)
        printf(" (%s)", OUTCOMES[run.exit_code]);
    printf("\nFocus after:  %s\n", describe(&x, x_settled_active_window(&x)).c_str());

    x_client_close(&x);
    test_desktop_stop(&desktop);
    return run.exit_code < 0 ? 2 : run.exit_code;
}
