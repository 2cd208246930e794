// A private X desktop for end-to-end tests and the demo: Xvfb with a real
// window manager, and a client of its own that makes windows with known
// titles and reads the desktop's state from outside kova.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

struct TestDesktop {
    pid_t xvfb;
    pid_t window_manager;
    std::string display;  // ":N"; also set as DISPLAY in this process
};

// Starts Xvfb on a free display (it tells the number once it accepts
// connections), then the window manager with the argv given, and returns
// once the root window holds _KOVA_TEST_READY. A window manager may set its
// EWMH properties, and drop map requests, well before it manages windows, so
// its command line must run x_mark_ready (kova-test-x ready) once it does:
// openbox --startup, an i3 exec line. false when either fails. With
// authority_file, Xvfb admits only clients that bring one of its cookies.
bool test_desktop_start(TestDesktop* desktop, const char* const* window_manager,
                        const char* authority_file = nullptr);

// openbox, marking the desktop ready from its start-up hook.
extern const char* const OPENBOX[];
void test_desktop_stop(TestDesktop* desktop);

struct XClient {
    xcb_connection_t* connection;
    xcb_ewmh_connection_t ewmh;
    int screen;
    xcb_window_t root;
};

// A connection to DISPLAY that hears property changes on the root window.
bool x_client_open(XClient* client);
void x_client_close(XClient* client);

// Waits, on the server's own events, until done() holds or timeout_ms pass.
bool x_wait(XClient* client, int timeout_ms, const std::function<bool()>& done);

// Sets _KOVA_TEST_READY on the root window.
bool x_mark_ready(XClient* client);

xcb_window_t x_active_window(XClient* client);

// A round trip through the window manager: it answers a
// _NET_REQUEST_FRAME_EXTENTS only after the events queued before it, such
// as the focus events of an activation. Window managers set
// _NET_ACTIVE_WINDOW as they ask for the focus and again as focus events
// arrive, so the active window read right after a switch can still flicker;
// read after this, it is the one the window manager settled on.
bool x_settle(XClient* client);
xcb_window_t x_settled_active_window(XClient* client);
uint32_t x_current_desktop(XClient* client);
bool x_is_managed(XClient* client, xcb_window_t window);
bool x_is_hidden(XClient* client, xcb_window_t window);

struct WindowTraits {
    uint32_t pid;             // _NET_WM_PID, unless 0
    xcb_atom_t window_type;   // _NET_WM_WINDOW_TYPE, unless XCB_ATOM_NONE
    bool skip_taskbar;        // _NET_WM_STATE_SKIP_TASKBAR
    const char* client_machine;  // WM_CLIENT_MACHINE, unless nullptr
};

// A top-level window with that title in _NET_WM_NAME and WM_NAME. Returns
// once the window manager lists it and is done with it, or XCB_WINDOW_NONE.
xcb_window_t x_window_create(XClient* client, const std::string& title,
                             WindowTraits traits = {});
void x_window_destroy(XClient* client, xcb_window_t window);

// Requests through the window manager, each waited for; false on time-out.
bool x_activate(XClient* client, xcb_window_t window);
bool x_minimize(XClient* client, xcb_window_t window);
bool x_move_to_desktop(XClient* client, xcb_window_t window, uint32_t desktop);
bool x_switch_desktop(XClient* client, uint32_t desktop);

std::string x_window_title(XClient* client, xcb_window_t window);
