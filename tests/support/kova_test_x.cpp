// kova-test-x: the tests' X client as a program of its own.
//   kova-test-x ready: marks the test desktop ready; a window manager runs
//     it from its start-up hook (openbox --startup) once it manages windows.
//   kova-test-x windows [--wm-name-only] [[--type NAME] [--skip-taskbar]
//     TITLE]...: makes a top-level window for each title, prints "ready"
//     once the window manager has set their WM_STATE, and keeps them until
//     its stdin ends. For an X server that admits only its own user, such as
//     the Xwayland of the sway tests. --type gives the next window the
//     _NET_WM_WINDOW_TYPE_ of that EWMH name in lower case ("dropdown_menu"),
//     --skip-taskbar gives it _NET_WM_STATE_SKIP_TASKBAR.
//   kova-test-x flood-client-list COUNT distinct|repeat: an adversary, as
//     any client may be: appends COUNT windows to the root's
//     _NET_CLIENT_LIST, ids that name no window or copies of the list's
//     first window, in requests the server takes, and leaves.
#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/x_test_desktop.h"

namespace {

int usage()
{
    fputs("usage: kova-test-x ready\n"
          "       kova-test-x windows [--wm-name-only] [[--type NAME] [--skip-taskbar] TITLE]...\n"
          "       kova-test-x flood-client-list COUNT distinct|repeat\n",
          stderr);
    return 2;
}

// Runs until stdin ends or the X connection breaks.
void hold(XClient* x)
{
    for (;;) {
        pollfd watched[2] = {{0, POLLIN, 0},
                             {xcb_get_file_descriptor(x->connection), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0)
            return;
        if (watched[0].revents) {
            char buffer[256];
            if (read(0, buffer, sizeof buffer) <= 0)
                return;
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(x->connection))
            free(event);
        if (xcb_connection_has_error(x->connection))
            return;
    }
}

// Ids above every client's: none names a window.
constexpr xcb_window_t NO_WINDOW_BASE = 0x7F000000;
constexpr uint32_t FLOOD_CHUNK = 1u << 20;  // windows a request

bool flood_client_list(XClient* x, uint32_t count, bool distinct)
{
    xcb_ewmh_get_windows_reply_t list;
    xcb_window_t first = XCB_WINDOW_NONE;
    if (xcb_ewmh_get_client_list_reply(&x->ewmh, xcb_ewmh_get_client_list(&x->ewmh, x->screen),
                                       &list, nullptr)) {
        if (list.windows_len > 0)
            first = list.windows[0];
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
    if (!distinct && first == XCB_WINDOW_NONE)
        return false;
    std::vector<xcb_window_t> chunk(FLOOD_CHUNK);
    for (uint32_t done = 0; done < count;) {
        uint32_t n = count - done < FLOOD_CHUNK ? count - done : FLOOD_CHUNK;
        for (uint32_t i = 0; i < n; i++)
            chunk[i] = distinct ? NO_WINDOW_BASE + done + i : first;
        xcb_void_cookie_t sent = xcb_change_property_checked(
            x->connection, XCB_PROP_MODE_APPEND, x->root, x->ewmh._NET_CLIENT_LIST,
            XCB_ATOM_WINDOW, 32, n, chunk.data());
        xcb_generic_error_t* error = xcb_request_check(x->connection, sent);
        if (error) {
            free(error);
            return false;
        }
        done += n;
    }
    return true;
}

// The atom _NET_WM_WINDOW_TYPE_NAME of an EWMH type's name in lower case.
xcb_atom_t window_type_atom(XClient* x, const char* name)
{
    char atom_name[64] = "_NET_WM_WINDOW_TYPE_";
    size_t length = strlen(atom_name);
    for (; *name && length + 1 < sizeof atom_name; name++)
        atom_name[length++] = char(toupper(uint8_t(*name)));
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x->connection, xcb_intern_atom(x->connection, 0, uint16_t(length), atom_name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && strcmp(argv[1], "flood-client-list") == 0) {
        XClient x;
        if (!x_client_open(&x))
            return 1;
        bool done = flood_client_list(&x, uint32_t(strtoul(argv[2], nullptr, 10)),
                                      strcmp(argv[3], "distinct") == 0);
        x_client_close(&x);
        return done ? 0 : 1;
    }
    bool ready = argc == 2 && strcmp(argv[1], "ready") == 0;
    ToplevelTraits traits{.managed = true};
    int first = 2;  // the first title
    if (!ready && argc > first && strcmp(argv[first], "--wm-name-only") == 0) {
        traits.wm_name_only = true;
        first++;
    }
    bool windows = argc > first && strcmp(argv[1], "windows") == 0;
    if (!ready && !windows)
        return usage();
    const char* display = getenv("DISPLAY");
    if (!display || !*display) {
        fputs("kova-test-x: DISPLAY is not set\n", stderr);
        return 1;
    }
    XClient x;
    if (!x_client_open(&x)) {
        fputs("kova-test-x: cannot open the display\n", stderr);
        return 1;
    }
    bool done = ready ? x_mark_ready(&x) : true;
    // The options before a title are that window's alone.
    ToplevelTraits window = traits;
    for (int i = first; windows && done && i < argc; i++) {
        if (strcmp(argv[i], "--type") == 0 && i + 1 < argc) {
            window.window_type = window_type_atom(&x, argv[++i]);
            continue;
        }
        if (strcmp(argv[i], "--skip-taskbar") == 0) {
            window.skip_taskbar = true;
            continue;
        }
        done = x_toplevel_create(&x, argv[i], window) != XCB_WINDOW_NONE;
        if (!done)
            fprintf(stderr, "kova-test-x: \"%s\" was not managed\n", argv[i]);
        window = traits;
    }
    if (windows && done) {
        puts("ready");
        fflush(stdout);
        hold(&x);
    }
    x_client_close(&x);
    return done ? 0 : 1;
}
