// The test desktop. Every wait is on the X server itself, with a deadline.
#include "tests/support/x_test_desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "tests/support/now_ms.h"

namespace {

// Spent twice at worst in one start: once on Xvfb's display number, and again on the window
// manager's readiness, each with a deadline of its own.
constexpr int START_TIMEOUT_MS = 20000;
constexpr int WAIT_TIMEOUT_MS = 5000;
constexpr int STOP_TIMEOUT_MS = 3000;

// Starts argv with its output streams on /dev/null, and without
// close_in_child (-1: none). It gets SIGKILL, which ends a stopped process
// too, when the thread that started it ends (for a test, its main thread),
// so that a test killed or halted before it stops its desktop leaves none
// behind. 0 when it could not be started.
pid_t spawn_quietly(const char* const* argv, int close_in_child)
{
    int exec_failed[2];  // close-on-exec: at exec, the parent reads nothing
    // Both ends close themselves on a successful exec, so end of file means the program runs. A
    // failed exec leaves the child alive long enough to write one byte instead.
    if (pipe2(exec_failed, O_CLOEXEC) != 0)
        return 0;
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until the exec.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that ends after the prctl. One that ended between
        // fork and prctl shows as a changed parent pid, and the child then leaves by itself.
        if (getppid() != parent)
            _exit(127);
        // start_xvfb's pipe lacks close-on-exec so that Xvfb inherits the write end. The read end
        // would be inherited with it, so it is closed by hand.
        if (close_in_child >= 0)
            close(close_in_child);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], const_cast<char* const*>(argv));
        char failed = 1;
        ssize_t ignored = write(exec_failed[1], &failed, 1);
        (void)ignored;
        _exit(127);
    }
    // Must come before the read below: while the parent holds a write end of its own, the pipe
    // never reaches end of file and the read of a successful start would block.
    close(exec_failed[1]);
    char failed = 0;
    bool started = pid > 0 && read(exec_failed[0], &failed, 1) == 0;
    close(exec_failed[0]);
    // A child whose exec failed is reaped here, since the caller gets 0 and has no pid to wait
    // for.
    if (pid > 0 && !started)
        waitpid(pid, nullptr, 0);
    return started ? pid : 0;
}

// SIGTERM, and SIGKILL when that has not ended it in time: openbox has been
// seen to sleep on through a SIGTERM after a busy test.
void stop_process(pid_t pid)
{
    // 0 stands for a process that never started or is already stopped. Passed on to kill, it would
    // signal the test's whole process group.
    if (pid <= 0)
        return;
    // The pidfd turns readable when the process ends, which gives the wait a timeout that waitpid
    // lacks. The pid cannot pass to another process meanwhile, because the child is not reaped
    // until the end of this function.
    int exited = int(syscall(SYS_pidfd_open, pid, 0));
    kill(pid, SIGTERM);
    if (exited >= 0) {
        pollfd gone{exited, POLLIN, 0};
        // Any result but 1 leads to SIGKILL, so an interrupted poll is treated like a timeout.
        if (poll(&gone, 1, STOP_TIMEOUT_MS) != 1)
            kill(pid, SIGKILL);
        close(exited);
    }
    waitpid(pid, nullptr, 0);
}

// Xvfb writes the display number to the -displayfd pipe once it is ready.
bool start_xvfb(TestDesktop* desktop, const TestDesktopOptions& options)
{
    // Made without close-on-exec, unlike the pipe in spawn_quietly: the write end has to survive
    // the exec, under the same number that -displayfd is given.
    int ready[2];
    if (pipe(ready) != 0)
        return false;
    std::string fd = std::to_string(ready[1]);
    // -noreset: the server would otherwise reset, refusing connections for
    // a moment, whenever its last client leaves.
    std::vector<const char*> argv = {"Xvfb", "-displayfd", fd.c_str(),
                                     "-noreset", "-screen", "0", "800x600x24"};
    if (options.listen_tcp) {
        argv.insert(argv.end(), {"-listen", "tcp"});
    } else {
        argv.insert(argv.end(), {"-nolisten", "tcp"});
    }
    if (options.authority_file)
        argv.insert(argv.end(), {"-auth", options.authority_file});
    argv.push_back(nullptr);
    desktop->xvfb = spawn_quietly(argv.data(), ready[0]);
    // With the parent's copy closed, an Xvfb that dies early ends the read loop by end of file
    // instead of holding it until the deadline.
    close(ready[1]);

    std::string number;
    int64_t deadline = now_ms() + START_TIMEOUT_MS;
    // Reads one byte for each successful poll, so that no read blocks past the deadline. Xvfb's
    // "99" and newline, for example, give the number "99" and the display ":99". When Xvfb did not
    // start, the loop is skipped and the empty number reports the failure.
    while (desktop->xvfb > 0 && now_ms() < deadline) {
        pollfd readable{ready[0], POLLIN, 0};
        if (poll(&readable, 1, int(deadline - now_ms())) <= 0)
            break;
        char c;
        if (read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (number.empty())
        return false;
    desktop->display = ":" + number;
    // Changes the whole process's environment: x_client_open connects to whatever DISPLAY names,
    // and the window manager, spawned later, inherits it.
    setenv("DISPLAY", desktop->display.c_str(), 1);
    return true;
}

// Set on the root window by x_mark_ready and awaited by test_desktop_start under READY_MARKED.
// Only its presence counts, not its value.
const char READY_PROPERTY[] = "_KOVA_TEST_READY";
// The ICCCM property that a window manager puts on a window it manages, read here as the sign that
// it has taken the window on.
const char WM_STATE[] = "WM_STATE";
// A property of the tests' own, changed to wake a window manager up.
const char NUDGE_PROPERTY[] = "_KOVA_TEST_NUDGE";
// Splits the 5000 ms wait of x_toplevel_create into rounds of 250 ms, which makes about 19 nudges
// before it gives up.
constexpr int NUDGE_MS = 250;

// Creates the atom when the server does not know it yet, so XCB_ATOM_NONE comes back only when the
// request itself failed.
xcb_atom_t intern(XClient* client, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        client->connection,
        xcb_intern_atom(client->connection, 0, uint16_t(strlen(name)), name),
        nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// Asks for any type, since the reply for a missing property has type None. A property that exists
// but is empty therefore counts as present, while a failed request, as for a destroyed window,
// counts as absent.
bool has_property(XClient* client, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        client->connection,
        xcb_get_property(client->connection, 0, window, property,
                         XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
        nullptr);
    bool present = reply && reply->type != XCB_ATOM_NONE;
    free(reply);
    return present;
}

// Viewable means that the window and all its ancestors are mapped, so a window reparented into a
// frame that is still unmapped does not pass.
bool is_viewable(XClient* client, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        client->connection,
        xcb_get_window_attributes(client->connection, window), nullptr);
    bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    free(reply);
    return viewable;
}

// A window manager may take the root's SubstructureRedirect well before it
// has looked at the windows already there, so readiness is a window of its
// own being managed: mapped before or after it started, the probe gets
// WM_STATE once the window manager handles windows.
bool await_managing(XClient* client, int timeout_ms)
{
    xcb_atom_t wm_state = intern(client, WM_STATE);
    xcb_window_t probe = xcb_generate_id(client->connection);
    // x_wait looks again only when an event arrives. This mask makes the window manager's setting
    // of WM_STATE on the probe such an event; without it the change could go unnoticed until the
    // deadline.
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(client->connection, XCB_COPY_FROM_PARENT, probe,
                      client->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(client->connection, probe);
    bool managing = wm_state != XCB_ATOM_NONE &&
        x_wait(client, timeout_ms,
               [&] { return has_property(client, probe, wm_state); });
    xcb_destroy_window(client->connection, probe);
    // Has the server carry out the destroy before the caller goes on, so that the probe is gone
    // from the display by then.
    x_round_trip(client);
    return managing;
}

// Reads at most 1024 units of four bytes, so a value of 5000 bytes comes back as its first 4096.
// The reply may be null, and the caller frees it. When the property has another type than the one
// asked for, the reply names the real type and carries no value.
xcb_get_property_reply_t* get_property(XClient* client, xcb_window_t window,
                                       xcb_atom_t property, xcb_atom_t type)
{
    return xcb_get_property_reply(
        client->connection,
        xcb_get_property(client->connection, 0, window, property, type, 0, 1024),
        nullptr);
}

// Format 8 makes the length a count of bytes, without a terminating null. The request is only
// queued: a caller that needs it done must make a round trip.
void set_string(XClient* client, xcb_window_t window, xcb_atom_t property,
                xcb_atom_t type, const std::string& value)
{
    xcb_change_property(client->connection, XCB_PROP_MODE_REPLACE, window,
                        property, type, 8, uint32_t(value.size()), value.data());
}

}  // namespace

// The path and " ready" join into a single argument, the command that openbox runs at its startup.
const char* const OPENBOX[] = {"openbox", "--sm-disable", "--startup",
                               KOVA_TEST_X_PATH " ready", nullptr};
const char* const TWM[] = {"twm", "-f", KOVA_TWMRC_PATH, nullptr};

// The order matters: Xvfb sets DISPLAY, then a client connects and listens on the root, and only
// then does the window manager start. With a value of options.ready other than the two tested
// below, a successful exec of the window manager is enough. A failure at any stage stops whatever
// had started. The environment changes stay in place after the desktop is stopped.
bool test_desktop_start(TestDesktop* desktop, const char* const* window_manager,
                        TestDesktopOptions options)
{
    *desktop = {};
    // Terminal emulators set WINDOWID to their own window, an id that belongs to another X server
    // and would mean nothing, or some other window, on this display.
    unsetenv("WINDOWID");
    x_session_only();
    if (!start_xvfb(desktop, options)) {
        test_desktop_stop(desktop);
        return false;
    }
    XClient client;
    if (!x_client_open(&client)) {
        test_desktop_stop(desktop);
        return false;
    }
    xcb_atom_t ready = intern(&client, READY_PROPERTY);
    desktop->window_manager = spawn_quietly(window_manager, -1);
    bool started = desktop->window_manager > 0;
    // x_wait looks at the property before it waits for any event, so a mark made before this line
    // is reached is still found.
    if (started && options.ready == READY_MARKED)
        started = x_wait(&client, START_TIMEOUT_MS, [&] {
            return has_property(&client, client.root, ready);
        });
    if (started && options.ready == READY_MANAGING)
        started = await_managing(&client, START_TIMEOUT_MS);
    x_client_close(&client);
    if (!started)
        test_desktop_stop(desktop);
    return started;
}

// These variables lead programs to a Wayland compositor or to the sockets of sway and i3. They are
// removed from this process, so whatever it starts afterwards inherits an environment without
// them.
void x_session_only()
{
    for (const char* name : {"WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK"})
        unsetenv(name);
}

bool x_mark_ready(XClient* client)
{
    xcb_atom_t ready = intern(client, READY_PROPERTY);
    if (ready == XCB_ATOM_NONE)
        return false;
    uint32_t one = 1;
    // The checked request and xcb_request_check make a round trip, so the server has handled the
    // change before this returns. A property of the root outlives the client that set it, which
    // lets a short-lived program leave the mark.
    xcb_void_cookie_t cookie = xcb_change_property_checked(
        client->connection, XCB_PROP_MODE_REPLACE, client->root, ready,
        XCB_ATOM_CARDINAL, 32, 1, &one);
    xcb_generic_error_t* error = xcb_request_check(client->connection, cookie);
    free(error);
    return !error;
}

// The window manager goes first, while its display still exists, so that it ends by the signal and
// not by a lost connection. Zeroed pids make a second call do nothing, which lets the failure
// paths of test_desktop_start and a later stop both call it.
void test_desktop_stop(TestDesktop* desktop)
{
    stop_process(desktop->window_manager);
    stop_process(desktop->xvfb);
    desktop->window_manager = 0;
    desktop->xvfb = 0;
}

namespace {

// The rest of opening a client, once its connection is made.
bool client_set_up(XClient* client)
{
    // xcb_connect returns a connection object even when it fails, with the error recorded inside,
    // so the failure is asked for here and the object still has to be disconnected.
    if (xcb_connection_has_error(client->connection)) {
        xcb_disconnect(client->connection);
        return false;
    }
    xcb_intern_atom_cookie_t* cookies =
        xcb_ewmh_init_atoms(client->connection, &client->ewmh);
    if (!xcb_ewmh_init_atoms_replies(&client->ewmh, cookies, nullptr)) {
        xcb_disconnect(client->connection);
        return false;
    }
    client->root = client->ewmh.screens[client->screen]->root;
    // Window managers publish the active window, the client list and the current desktop as
    // properties of the root. This mask turns each change of them into the event that wakes
    // x_wait.
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(client->connection, client->root,
                                 XCB_CW_EVENT_MASK, &mask);
    // Nothing here waits for a reply, so without the flush the mask would sit in xcb's buffer and
    // changes made until the next request would bring no event.
    xcb_flush(client->connection);
    return true;
}

}  // namespace

bool x_client_open(XClient* client)
{
    memset(client, 0, sizeof *client);
    client->connection = xcb_connect(nullptr, &client->screen);
    return client_set_up(client);
}

// Gives the server a client whose process has already ended: a forked child connects the socket
// and exits, and this process goes on using it. A display that does not begin with a colon goes
// through x_client_open, which makes this process the peer.
bool x_client_open_elsewhere(XClient* client)
{
    const char* display = getenv("DISPLAY");
    if (!display || display[0] != ':')
        return x_client_open(client);
    memset(client, 0, sizeof *client);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // atoi stops at the first character that is no digit, so both ":12" and ":12.0" lead to
    // /tmp/.X11-unix/X12.
    snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%d",
             atoi(display + 1));
    // Created before the fork so that parent and child share one open socket: the connection the
    // child makes is then also the parent's.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The socket's peer, to the server, is the process that connects it.
    pid_t child = fork();
    // _exit skips the exit handlers and the buffered output inherited from the test, which would
    // otherwise run or be written twice.
    if (child == 0)
        _exit(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 1);
    // Waiting for the child yields the result of its connect and also ensures that the process is
    // gone before the first byte of the X protocol is sent.
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        close(fd);
        return false;
    }
    // The connection takes over fd, and x_client_close closes it by disconnecting. The null
    // argument means that no authorization data is sent. The screen stays 0 from the memset, as
    // nothing here reports a preferred one.
    client->connection = xcb_connect_to_fd(fd, nullptr);
    return client_set_up(client);
}

void x_client_close(XClient* client)
{
    // Frees what xcb_ewmh_init_atoms_replies allocated. The disconnect that follows makes the
    // server destroy the windows this client still has.
    xcb_ewmh_connection_wipe(&client->ewmh);
    xcb_disconnect(client->connection);
}

// Looks at the state, then sleeps until an event suggests that it changed, and looks again. The
// state is looked at once even with a timeout of 0. Events serve only as wake-ups and are thrown
// away, so no caller can expect to find one in the queue after a wait. The predicate has to make a
// round trip, or it may judge by old state.
bool x_wait(XClient* client, int timeout_ms, const std::function<bool()>& done)
{
    int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        if (done())
            return true;
        // Each look at the state above was a round trip, so every change
        // made before it has been seen; wait for the next one.
        for (;;) {
            // Sends what callers have only queued, such as a map or a destroy. Sleeping with it
            // unsent would mean waiting for the effect of a request the server never got.
            xcb_flush(client->connection);
            // Events that came in while a reply was awaited sit in xcb's own queue, where poll on
            // the socket cannot see them, so the queue is tried before every sleep.
            xcb_generic_event_t* event = xcb_poll_for_event(client->connection);
            if (event) {
                free(event);
                break;
            }
            // A broken connection brings no more events, and its socket may stay readable, which
            // would turn this loop into a busy one.
            if (xcb_connection_has_error(client->connection))
                return false;
            int64_t left = deadline - now_ms();
            if (left <= 0)
                return done();
            pollfd readable{xcb_get_file_descriptor(client->connection), POLLIN, 0};
            poll(&readable, 1, int(left));
        }
    }
}

// XCB_WINDOW_NONE covers both a failed read and a window manager that reports no active window.
xcb_window_t x_active_window(XClient* client)
{
    xcb_window_t active = XCB_WINDOW_NONE;
    if (!xcb_ewmh_get_active_window_reply(
            &client->ewmh,
            xcb_ewmh_get_active_window(&client->ewmh, client->screen), &active,
            nullptr))
        return XCB_WINDOW_NONE;
    return active;
}

uint32_t x_current_desktop(XClient* client)
{
    // Left as it is when the read fails, so that x_switch_desktop does not take a failure for
    // desktop 0.
    uint32_t desktop = 0xFFFFFFFF;
    xcb_ewmh_get_current_desktop_reply(
        &client->ewmh, xcb_ewmh_get_current_desktop(&client->ewmh, client->screen),
        &desktop, nullptr);
    return desktop;
}

namespace {

// The window manager's _NET_CLIENT_LIST; empty when it has none.
std::vector<xcb_window_t> client_list(XClient* client)
{
    xcb_ewmh_get_windows_reply_t list;
    if (!xcb_ewmh_get_client_list_reply(
            &client->ewmh, xcb_ewmh_get_client_list(&client->ewmh, client->screen),
            &list, nullptr))
        return {};
    // The list points into the reply that the wipe frees, so the ids are copied out first.
    std::vector<xcb_window_t> windows(list.windows, list.windows + list.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&list);
    return windows;
}

}  // namespace

// A list that cannot be read counts as empty, so a lost connection reads as "not managed" and ends
// the wait in x_window_destroy at once.
bool x_is_managed(XClient* client, xcb_window_t window)
{
    for (xcb_window_t listed : client_list(client))
        if (listed == window)
            return true;
    return false;
}

// Windows without a _NET_WM_PID are passed over. When several windows carry the pid, the first in
// the client list is returned.
xcb_window_t x_managed_window_of(XClient* client, uint32_t pid)
{
    for (xcb_window_t window : client_list(client)) {
        uint32_t window_pid = 0;
        if (xcb_ewmh_get_wm_pid_reply(&client->ewmh, xcb_ewmh_get_wm_pid(&client->ewmh, window),
                                      &window_pid, nullptr) &&
            window_pid == pid)
            return window;
    }
    return XCB_WINDOW_NONE;
}

std::string x_property_type_name(XClient* client, xcb_window_t window, xcb_atom_t property)
{
    xcb_get_property_reply_t* reply = get_property(client, window, property,
                                                   XCB_GET_PROPERTY_TYPE_ANY);
    xcb_atom_t type = reply ? reply->type : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    if (type == XCB_ATOM_NONE)
        return "";
    xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(
        client->connection, xcb_get_atom_name(client->connection, type), nullptr);
    std::string text;
    // The name in the reply has no terminating null, so its length has to be given.
    if (name)
        text.assign(xcb_get_atom_name_name(name), size_t(xcb_get_atom_name_name_length(name)));
    free(name);
    return text;
}

bool x_is_hidden(XClient* client, xcb_window_t window)
{
    xcb_ewmh_get_atoms_reply_t state;
    if (!xcb_ewmh_get_wm_state_reply(
            &client->ewmh, xcb_ewmh_get_wm_state(&client->ewmh, window), &state,
            nullptr))
        return false;
    bool hidden = false;
    for (uint32_t i = 0; i < state.atoms_len; i++)
        hidden = hidden || state.atoms[i] == client->ewmh._NET_WM_STATE_HIDDEN;
    xcb_ewmh_get_atoms_reply_wipe(&state);
    return hidden;
}

// Every property is set before the window is mapped, because the window manager reads them as it
// takes the window on. Success means listed and settled, so a caller may read the focus right
// away.
xcb_window_t x_window_create(XClient* client, const std::string& title,
                             WindowTraits traits)
{
    xcb_window_t window = xcb_generate_id(client->connection);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(client->connection, XCB_COPY_FROM_PARENT, window,
                      client->root, 10, 10, 200, 100, 1,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    set_string(client, window, client->ewmh._NET_WM_NAME,
               client->ewmh.UTF8_STRING, title);
    set_string(client, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    if (traits.pid != 0)
        xcb_ewmh_set_wm_pid(&client->ewmh, window, traits.pid);
    if (traits.window_type != XCB_ATOM_NONE)
        xcb_ewmh_set_wm_window_type(&client->ewmh, window, 1,
                                    &traits.window_type);
    if (traits.client_machine)
        set_string(client, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING,
                   traits.client_machine);
    // Has room for exactly the two states below; a third trait needs a larger array. They are
    // written directly only because the window is still unmapped: EWMH has a mapped window ask the
    // window manager by message instead.
    xcb_atom_t states[2];
    uint32_t state_count = 0;
    if (traits.skip_taskbar)
        states[state_count++] = client->ewmh._NET_WM_STATE_SKIP_TASKBAR;
    if (traits.modal)
        states[state_count++] = client->ewmh._NET_WM_STATE_MODAL;
    if (state_count > 0)
        xcb_ewmh_set_wm_state(&client->ewmh, window, state_count, states);
    if (traits.transient_for != XCB_WINDOW_NONE)
        xcb_change_property(client->connection, XCB_PROP_MODE_REPLACE, window,
                            XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                            &traits.transient_for);
    xcb_map_window(client->connection, window);
    // Listed is not done: the window manager may still be focusing it.
    if (!x_wait(client, WAIT_TIMEOUT_MS,
                [&] { return x_is_managed(client, window); }) ||
        !x_settle(client))
        return XCB_WINDOW_NONE;
    return window;
}

// Waits until the window has left the client list, so that a following test does not see it there.
// The wait's result is dropped, so a window manager that never updates the list costs 5 s and no
// error.
void x_window_destroy(XClient* client, xcb_window_t window)
{
    xcb_destroy_window(client->connection, window);
    x_wait(client, WAIT_TIMEOUT_MS, [&] { return !x_is_managed(client, window); });
}

// Asks the window manager for the frame extents of a fresh window and waits for the answer on it.
// A window manager that handles its events in order answers only after those that came before. The
// probe is never mapped, so it cannot take the focus. Without support for this EWMH request the
// wait runs out and the result is false.
bool x_settle(XClient* client)
{
    xcb_window_t probe = xcb_generate_id(client->connection);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(client->connection, XCB_COPY_FROM_PARENT, probe,
                      client->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_ewmh_request_frame_extents(&client->ewmh, client->screen, probe);
    bool answered = x_wait(client, WAIT_TIMEOUT_MS, [&] {
        xcb_get_property_reply_t* extents = get_property(
            client, probe, client->ewmh._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL);
        bool set = extents && extents->type == XCB_ATOM_CARDINAL;
        free(extents);
        return set;
    });
    xcb_destroy_window(client->connection, probe);
    return answered;
}

xcb_window_t x_settled_active_window(XClient* client)
{
    // The result is dropped: without an answer the active window is still read, after the full
    // wait.
    x_settle(client);
    return x_active_window(client);
}

// The server's time now, from a property change on a window of our own.
// Window managers hand their own last event time to SetInputFocus for a
// request stamped 0, which the server ignores when the focus last changed
// later than that: a pager's request must carry a real time.
static xcb_timestamp_t x_server_time(XClient* client)
{
    xcb_window_t window = xcb_generate_id(client->connection);
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(client->connection, 0, window, client->root, 0, 0, 1, 1,
                      0, XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                      XCB_CW_EVENT_MASK, &mask);
    // Appending zero bytes leaves the property's value alone but still brings a PropertyNotify,
    // which carries the server's time.
    xcb_change_property(client->connection, XCB_PROP_MODE_APPEND, window,
                        XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(client->connection);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    // Other events met on the way are dropped, which costs x_wait nothing, since it looks at the
    // state before it waits. If the connection breaks, the loop ends and XCB_CURRENT_TIME is
    // returned.
    while (time == XCB_CURRENT_TIME) {
        xcb_generic_event_t* event = xcb_wait_for_event(client->connection);
        if (!event)
            break;
        auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
        // The mask strips the bit that marks events sent by clients. The window is compared too,
        // because property changes of the root and of other windows arrive on this connection with
        // times of their own.
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
            notify->window == window)
            time = notify->time;
        free(event);
    }
    xcb_destroy_window(client->connection, window);
    return time;
}

// The source type names a pager, whose requests window managers commonly treat as the user's own
// wish. The message is only queued here: a caller must follow with a wait or a round trip to get
// it sent.
void x_request_activation(XClient* client, xcb_window_t window)
{
    xcb_ewmh_request_change_active_window(&client->ewmh, client->screen, window,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                          x_server_time(client), XCB_WINDOW_NONE);
}

// The active window is read twice: once to see the request take effect, and again after settling,
// in case the window manager moves the focus on while it finishes earlier work.
bool x_activate(XClient* client, xcb_window_t window)
{
    x_request_activation(client, window);
    return x_wait(client, WAIT_TIMEOUT_MS,
                  [&] { return x_active_window(client) == window; }) &&
        x_settled_active_window(client) == window;
}

bool x_minimize(XClient* client, xcb_window_t window)
{
    // ICCCM: a WM_CHANGE_STATE client message asking for IconicState.
    xcb_intern_atom_reply_t* change_state = xcb_intern_atom_reply(
        client->connection,
        xcb_intern_atom(client->connection, 0, 15, "WM_CHANGE_STATE"), nullptr);
    if (!change_state)
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = change_state->atom;
    message.data.data32[0] = 3;  // IconicState
    free(change_state);
    // Sent to the root with the substructure masks, the message reaches the window manager, which
    // is the client that selects them there.
    xcb_send_event(client->connection, 0, client->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // The change of _NET_WM_STATE wakes this wait when the client is the one that created the
    // window and so selected its property changes. A window that is hidden already passes at the
    // first look.
    return x_wait(client, WAIT_TIMEOUT_MS,
                  [&] { return x_is_hidden(client, window); });
}

bool x_move_to_desktop(XClient* client, xcb_window_t window, uint32_t desktop)
{
    xcb_ewmh_request_change_wm_desktop(&client->ewmh, client->screen, window,
                                       desktop,
                                       XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    return x_wait(client, WAIT_TIMEOUT_MS, [&] {
        // Reset at each look, so that a failed read is not taken for a move to desktop 0.
        uint32_t now = 0xFFFFFFFF;
        xcb_ewmh_get_wm_desktop_reply(
            &client->ewmh, xcb_ewmh_get_wm_desktop(&client->ewmh, window), &now,
            nullptr);
        return now == desktop;
    });
}

bool x_switch_desktop(XClient* client, uint32_t desktop)
{
    xcb_ewmh_request_change_current_desktop(&client->ewmh, client->screen,
                                            desktop, x_server_time(client));
    return x_wait(client, WAIT_TIMEOUT_MS,
                  [&] { return x_current_desktop(client) == desktop; });
}

// Reads _NET_WM_NAME alone, so a window created with wm_name_only gives "". A title is cut at the
// 4096 bytes that get_property asks for.
std::string x_window_title(XClient* client, xcb_window_t window)
{
    xcb_get_property_reply_t* reply = get_property(
        client, window, client->ewmh._NET_WM_NAME, client->ewmh.UTF8_STRING);
    std::string title;
    if (reply)
        title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                     size_t(xcb_get_property_value_length(reply)));
    free(reply);
    return title;
}

xcb_window_t x_child_window_create(XClient* client, xcb_window_t parent)
{
    xcb_window_t window = xcb_generate_id(client->connection);
    xcb_create_window(client->connection, XCB_COPY_FROM_PARENT, window, parent,
                      0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(client->connection, window);
    // Window managers manage children of the root, not windows nested like this one, so there is
    // nothing to await beyond the server's own handling.
    x_round_trip(client);
    return window;
}

// Waits for WM_STATE and a viewable window where x_window_create waits for the EWMH client list,
// so it also serves window managers that keep no such list, and windows that are not meant to be
// managed at all.
xcb_window_t x_toplevel_create(XClient* client, const std::string& title,
                               ToplevelTraits traits)
{
    xcb_window_t window = xcb_generate_id(client->connection);
    // The values must follow the order of the mask's bits, override-redirect before the event
    // mask. The structure events report the mapping and so wake the wait for a viewable window.
    uint32_t values[] = {traits.override_redirect ? 1u : 0u,
                         XCB_EVENT_MASK_PROPERTY_CHANGE |
                             XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(client->connection, XCB_COPY_FROM_PARENT, window,
                      client->root, 10, 10, 200, 100, 1,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    if (!traits.wm_name_only)
        set_string(client, window, client->ewmh._NET_WM_NAME,
                   client->ewmh.UTF8_STRING, title);
    set_string(client, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, title);
    if (traits.window_type != XCB_ATOM_NONE)
        xcb_ewmh_set_wm_window_type(&client->ewmh, window, 1, &traits.window_type);
    if (traits.skip_taskbar)
        xcb_ewmh_set_wm_state(&client->ewmh, window, 1,
                              &client->ewmh._NET_WM_STATE_SKIP_TASKBAR);
    if (traits.unmapped) {
        x_round_trip(client);
        return window;
    }
    xcb_map_window(client->connection, window);
    if (traits.override_redirect || !traits.managed) {
        // Not redirected: the server maps it before it answers.
        x_round_trip(client);
        return is_viewable(client, window) ? window : xcb_window_t(XCB_WINDOW_NONE);
    }
    xcb_atom_t wm_state = intern(client, WM_STATE);
    xcb_atom_t nudge = intern(client, NUDGE_PROPERTY);
    auto managed = [&] {
        // Both are needed: WM_STATE may be set while the window or its frame is not mapped yet.
        return has_property(client, window, wm_state) && is_viewable(client, window);
    };
    // The window manager of wlroots' Xwayland (0.20's, under sway 1.12) can
    // leave the events of a new window (its CreateNotify, MapRequest or
    // MapNotify) unhandled until some later event reaches it: it waits for
    // replies outside its event handler (as it sets itself up on a fresh
    // Xwayland, or pairs a window with its Wayland surface), the events
    // that come in meanwhile stay in xcb's queue, and nothing on the socket
    // wakes its event loop. On a desktop the next event of any client wakes
    // it; here each NUDGE_MS without WM_STATE a property of the root window
    // that means nothing changes, which every window manager hears (it
    // selects the root's property changes), and it reads its queue again.
    int64_t deadline = now_ms() + WAIT_TIMEOUT_MS;
    uint32_t nudges = 0;
    for (;;) {
        // With 5000 ms left the round lasts 250 ms; with 100 ms left it lasts 100 ms and is the
        // last, since a nudge after it would have no time to work.
        int64_t left = deadline - now_ms();
        if (x_wait(client, int(left < NUDGE_MS ? left : NUDGE_MS), managed))
            return window;
        if (left <= NUDGE_MS || nudge == XCB_ATOM_NONE)
            break;
        nudges++;
        xcb_change_property(client->connection, XCB_PROP_MODE_REPLACE, client->root,
                            nudge, XCB_ATOM_CARDINAL, 32, 1, &nudges);
    }
    fprintf(stderr,
            "x_toplevel_create: \"%s\" got no WM_STATE from the window manager"
            " (or is not viewable) within %d ms, %u nudges\n",
            title.c_str(), WAIT_TIMEOUT_MS, unsigned(nudges));
    return XCB_WINDOW_NONE;
}

// The server handles a client's requests in order, so once this reply is in, every earlier request
// has been carried out. GetInputFocus is used only because it is cheap and has a reply.
void x_round_trip(XClient* client)
{
    free(xcb_get_input_focus_reply(
        client->connection, xcb_get_input_focus(client->connection), nullptr));
}

// For a window that the window manager has put in a frame this is the frame, not the root. The
// root itself has no parent and gives XCB_WINDOW_NONE, as does a failed query.
xcb_window_t x_parent(XClient* client, xcb_window_t window)
{
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(
        client->connection, xcb_query_tree(client->connection, window), nullptr);
    xcb_window_t parent = reply ? reply->parent : xcb_window_t(XCB_WINDOW_NONE);
    free(reply);
    return parent;
}

// This is the server's own keyboard focus, which may differ from the _NET_ACTIVE_WINDOW that
// x_active_window reads from the window manager. It can also be the special value for pointer-root
// instead of a window.
xcb_window_t x_input_focus(XClient* client)
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(
        client->connection, xcb_get_input_focus(client->connection), nullptr);
    xcb_window_t focus = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
    free(reply);
    return focus;
}

bool x_set_input_focus(XClient* client, xcb_window_t window)
{
    xcb_set_input_focus(client->connection, XCB_INPUT_FOCUS_POINTER_ROOT,
                        window, XCB_CURRENT_TIME);
    // The server refuses the focus to a window that is not viewable, and that error is not
    // awaited; reading the focus back shows it, and also gets the request sent.
    return x_input_focus(client) == window;
}

std::string x_authority_entry(uint16_t family, const std::string& address,
                              const std::string& number,
                              const std::string& cookie)
{
    // Each field is preceded by its length in two bytes, high byte first: the 18 characters of
    // "MIT-MAGIC-COOKIE-1" are written as 0x00 0x12 and then the text.
    auto counted = [](const std::string& text) {
        return std::string(1, char(text.size() >> 8)) +
            char(text.size() & 0xFF) + text;
    };
    // The family uses the same byte order, so 256 becomes 0x01 0x00. Starting with a std::string
    // makes each + append a character; two chars would be added as numbers.
    return std::string(1, char(family >> 8)) + char(family & 0xFF) +
        counted(address) + counted(number) + counted("MIT-MAGIC-COOKIE-1") +
        counted(cookie);
}

std::string x_host_name()
{
    char name[256] = {};
    // A name that is cut short may come without a terminating null; the last byte, kept out of the
    // call, stays zero and ends it.
    gethostname(name, sizeof name - 1);
    return name;
}
