// kova-test-x: the test desktop from the shell.
//   kova-test-x ready            mark the desktop ready (a window manager's
//                                start-up hook runs this)
//   kova-test-x window TITLE...  make windows, print "ID TITLE" for each once
//                                the window manager lists it, keep them until
//                                standard input ends
//   kova-test-x active           print the active window's "ID TITLE"
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "tests/support/x_test_desktop.h"

namespace {

int usage()
{
    fputs("usage: kova-test-x ready | window TITLE... | active\n", stderr);
    return 2;
}

int make_windows(XClient* x, int count, char** titles)
{
    for (int i = 0; i < count; i++) {
        xcb_window_t window = x_window_create(x, titles[i], uint32_t(getpid()));
        if (window == XCB_WINDOW_NONE) {
            fprintf(stderr, "kova-test-x: no window manager took \"%s\"\n",
                    titles[i]);
            return 1;
        }
        printf("0x%08x %s\n", window, titles[i]);
        fflush(stdout);
    }
    char ignored[256];
    while (read(0, ignored, sizeof ignored) > 0) {
    }
    return 0;
}

int print_active(XClient* x)
{
    xcb_window_t active = x_active_window(x);
    if (active == XCB_WINDOW_NONE)
        printf("none\n");
    else
        printf("0x%08x %s\n", active, x_window_title(x, active).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    XClient x;
    if (!x_client_open(&x)) {
        fputs("kova-test-x: cannot open the display\n", stderr);
        return 1;
    }
    int result = usage();
    if (strcmp(argv[1], "ready") == 0)
        result = x_mark_ready(&x) ? 0 : 1;
    else if (strcmp(argv[1], "window") == 0 && argc > 2)
        result = make_windows(&x, argc - 2, argv + 2);
    else if (strcmp(argv[1], "active") == 0)
        result = print_active(&x);
    x_client_close(&x);
    return result;
}
