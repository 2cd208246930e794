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

// How test_desktop_start tells that the window manager manages windows.
enum DesktopReady {
    // Its command line runs x_mark_ready (kova-test-x ready) once it does:
    // openbox --startup, an i3 exec line. A window manager may set its EWMH
    // properties, and drop map requests, well before it manages windows.
    READY_MARKED,
    // A probe window mapped by the test desktop gets WM_STATE from it: for
    // window managers without a start-up hook, such as twm.
    READY_MANAGING,
};

struct TestDesktopOptions {
    const char* authority_file = nullptr;  // Xvfb -auth: only clients with its cookies
    bool listen_tcp = false;               // also on TCP port 6000+N
    DesktopReady ready = READY_MARKED;
};

// Starts Xvfb on a free display (it tells the number once it accepts
// connections), then the window manager with the argv given, and returns
// once it is ready by options.ready. Sets DISPLAY to the new display and
// drops WINDOWID, which names a window of another display, and calls
// x_session_only. false when either fails.
bool test_desktop_start(TestDesktop* desktop, const char* const* window_manager,
                        TestDesktopOptions options = {});

// Drops WAYLAND_DISPLAY, SWAYSOCK and I3SOCK from this process's
// environment: a Wayland session's variables (a developer's own sway)
// would send kova to that desktop instead of the test's X display.
void x_session_only();

// openbox, marking the desktop ready from its start-up hook.
extern const char* const OPENBOX[];
// twm, an ICCCM window manager without EWMH that reparents its clients
// into frames, with a configuration that places windows without asking.
// Ready by READY_MANAGING.
extern const char* const TWM[];
void test_desktop_stop(TestDesktop* desktop);

struct XClient {
    xcb_connection_t* connection;
    xcb_ewmh_connection_t ewmh;
    int screen;
    xcb_window_t root;
};

// A connection to DISPLAY that hears property changes on the root window.
bool x_client_open(XClient* client);
// The same, its windows a program's of its own to the X server: on a
// local display (":N") the socket is connected by a child that ends at
// once, so that X-Resource names a process that is gone as their client,
// no ancestor of a kova the test runs. Elsewhere as x_client_open.
bool x_client_open_elsewhere(XClient* client);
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
// The first window of the window manager's client list whose _NET_WM_PID
// is pid, or XCB_WINDOW_NONE.
xcb_window_t x_managed_window_of(XClient* client, uint32_t pid);
// The name of property's type on window ("COMPOUND_TEXT"), "" when the
// window has no such property.
std::string x_property_type_name(XClient* client, xcb_window_t window, xcb_atom_t property);

struct WindowTraits {
    uint32_t pid = 0;                            // _NET_WM_PID, unless 0
    xcb_atom_t window_type = XCB_ATOM_NONE;      // _NET_WM_WINDOW_TYPE, unless none
    bool skip_taskbar = false;                   // _NET_WM_STATE_SKIP_TASKBAR
    const char* client_machine = nullptr;        // WM_CLIENT_MACHINE, unless nullptr
    xcb_window_t transient_for = XCB_WINDOW_NONE;  // WM_TRANSIENT_FOR, unless none
    bool modal = false;                          // _NET_WM_STATE_MODAL
};

// A top-level window with that title in _NET_WM_NAME and WM_NAME. Returns
// once the window manager lists it and is done with it, or XCB_WINDOW_NONE.
xcb_window_t x_window_create(XClient* client, const std::string& title,
                             WindowTraits traits = {});
void x_window_destroy(XClient* client, xcb_window_t window);

// Asks the window manager, as a pager does, to activate window; does not
// wait for it.
void x_request_activation(XClient* client, xcb_window_t window);

// Requests through the window manager, each waited for; false on time-out.
bool x_activate(XClient* client, xcb_window_t window);
bool x_minimize(XClient* client, xcb_window_t window);
bool x_move_to_desktop(XClient* client, xcb_window_t window, uint32_t desktop);
bool x_switch_desktop(XClient* client, uint32_t desktop);

std::string x_window_title(XClient* client, xcb_window_t window);

// A mapped child window inside parent, as a terminal's drawing area is
// inside its top-level window; returns after a round trip.
xcb_window_t x_child_window_create(XClient* client, xcb_window_t parent);

struct ToplevelTraits {
    bool unmapped = false;           // created but never mapped
    bool override_redirect = false;  // as menus and tooltips are
    bool managed = false;            // a window manager runs: wait for its WM_STATE
    bool wm_name_only = false;       // the title in WM_NAME alone, as STRING
                                     // (Latin-1), with no _NET_WM_NAME
    xcb_atom_t window_type = XCB_ATOM_NONE;  // _NET_WM_WINDOW_TYPE, unless none
    bool skip_taskbar = false;       // _NET_WM_STATE_SKIP_TASKBAR
};

// A top-level window with that title in _NET_WM_NAME and WM_NAME, for
// desktops without an EWMH window manager and for Xwayland. Returns once it is viewable and,
// when traits.managed, the window manager set its WM_STATE; an unmapped or
// override-redirect window after a round trip. XCB_WINDOW_NONE on time-out.
xcb_window_t x_toplevel_create(XClient* client, const std::string& title,
                               ToplevelTraits traits = {});

// A round trip to the server: every request before it has been done.
void x_round_trip(XClient* client);

// The parent window by QueryTree: the frame of a reparenting window
// manager's client. XCB_WINDOW_NONE on failure.
xcb_window_t x_parent(XClient* client, xcb_window_t window);

// The input focus window by GetInputFocus; XCB_WINDOW_NONE on failure.
xcb_window_t x_input_focus(XClient* client);
// Sets the input focus to window (revert to PointerRoot) and waits for the
// server to have done so.
bool x_set_input_focus(XClient* client, xcb_window_t window);

// An X authority file's entry: family, address, display number, and an
// MIT-MAGIC-COOKIE-1 with that cookie, all counted and big-endian.
std::string x_authority_entry(uint16_t family, const std::string& address,
                              const std::string& number,
                              const std::string& cookie);
constexpr uint16_t X_FAMILY_LOCAL = 256;
constexpr uint16_t X_FAMILY_WILD = 65535;
// gethostname: the address of this host's family Local entries.
std::string x_host_name();
