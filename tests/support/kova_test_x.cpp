// kova-test-x ready: marks the test desktop ready. A window manager runs it
// from its start-up hook (openbox --startup) once it manages windows.
#include <cstdio>
#include <cstring>

#include "tests/support/x_test_desktop.h"

int main(int argc, char** argv)
{
    if (argc != 2 || strcmp(argv[1], "ready") != 0) {
        fputs("usage: kova-test-x ready\n", stderr);
        return 2;
    }
    XClient x;
    if (!x_client_open(&x)) {
        fputs("kova-test-x: cannot open the display\n", stderr);
        return 1;
    }
    int result = x_mark_ready(&x) ? 0 : 1;
    x_client_close(&x);
    return result;
}
