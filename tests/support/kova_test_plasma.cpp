// kova-test-plasma [activate TITLE | minimize TITLE]: the tests' view of a
// KWin desktop from outside kova, over org_kde_plasma_window_management as
// a task bar has it. Optionally activates or minimizes the first window of
// that title and waits until KWin says so; then prints every window in the
// order KWin announced them, one line each: "A" or "-" (active), "M" or
// "-" (minimized), a blank, the title. Exit 0; 1 when the window
// management is not offered, no window has the title, or KWin does not get
// there within 5 s. KWin offers the protocol only to a program that a
// .desktop file names, as it does to kova.
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <wayland-client.h>

#include "plasma-window-management-client-protocol.h"
#include "tests/support/now_ms.h"

namespace {

constexpr int TIMEOUT_MS = 5000;
constexpr uint32_t ACTIVE = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE;
constexpr uint32_t MINIMIZED = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED;

// What KWin has said of one window so far; the listener functions below fill it in while events
// are dispatched.
struct Window {
    org_kde_plasma_window* proxy = nullptr;
    std::string title;
    uint32_t states = 0;
    // Set by the event that ends the first batch of properties; until then title and states may be
    // incomplete.
    bool initial = false;
    // A closed window is only marked, never erased, so pointers to it stay valid and the
    // announcement order is kept.
    bool unmapped = false;
};

struct Client {
    org_kde_plasma_window_management* management = nullptr;
    // Both stay 0 when the registry does not list the interface, which main's version check then
    // catches.
    uint32_t name = 0, version = 0;
    // Held by pointer because each listener keeps the address of its Window, which must not change
    // when the vector grows.
    std::vector<std::unique_ptr<Window>> windows;
};

// Dispatches until done() holds; false at the deadline or on an error.
template <typename Done>
bool dispatch_until(wl_display* display, int64_t deadline, Done done)
{
    for (;;) {
        // Queued events run their listeners first, so done() judges the newest state before any
        // waiting starts.
        if (wl_display_dispatch_pending(display) < 0)
            return false;
        if (done())
            return true;
        // Non-zero means events are already queued; polling now could wait for data that has been
        // read, so the loop dispatches them first.
        if (wl_display_prepare_read(display) != 0)
            continue;
        // Requests still in the client's buffer must go out before the poll, or KWin would have
        // nothing to answer.
        wl_display_flush(display);
        pollfd socket{wl_display_get_fd(display), POLLIN, 0};
        int64_t left = deadline - now_ms();
        if (left <= 0 || poll(&socket, 1, int(left)) != 1) {
            // A prepared read must end in either a read or a cancel, so giving up has to cancel
            // it.
            wl_display_cancel_read(display);
            return false;
        }
        // This only queues the events; the next pass dispatches them and asks done() again.
        if (wl_display_read_events(display) < 0)
            return false;
    }
}

void sync_done(void* data, wl_callback*, uint32_t)
{
    *static_cast<bool*>(data) = true;
}
const wl_callback_listener SYNC_LISTENER = {sync_done};

// The compositor handles requests in order, so once the sync is answered, the events it sent for
// earlier requests have been dispatched too.
bool round_trip(wl_display* display, int64_t deadline)
{
    bool answered = false;
    wl_callback* callback = wl_display_sync(display);
    wl_callback_add_listener(callback, &SYNC_LISTENER, &answered);
    bool done = dispatch_until(display, deadline, [&] { return answered; });
    // Destroyed on failure as well, so that a late answer cannot write to the local flag after the
    // return.
    wl_callback_destroy(callback);
    return done;
}

void global(void* data, wl_registry*, uint32_t name, const char* interface,
            uint32_t version)
{
    auto* client = static_cast<Client*>(data);
    if (strcmp(interface, org_kde_plasma_window_management_interface.name) == 0) {
        client->name = name;
        // Never binds above what is offered, nor above 16: an offer of 20 gives 16, an offer of 14
        // stays 14.
        client->version = version < 16 ? version : 16;
    }
}
void global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener REGISTRY_LISTENER = {global, global_remove};

Window* of(void* data) { return static_cast<Window*>(data); }
void title(void* data, org_kde_plasma_window*, const char* text) { of(data)->title = text; }
// Each event carries the full set of flags, so it replaces the old value instead of being merged
// into it.
void state(void* data, org_kde_plasma_window*, uint32_t flags) { of(data)->states = flags; }
void unmapped(void* data, org_kde_plasma_window*) { of(data)->unmapped = true; }
void initial(void* data, org_kde_plasma_window*) { of(data)->initial = true; }
// The empty handlers from here on fill slots by signature, several events sharing one; libwayland
// aborts when an event arrives for a null slot.
void text(void*, org_kde_plasma_window*, const char*) {}
void number(void*, org_kde_plasma_window*, int32_t) {}
void none(void*, org_kde_plasma_window*) {}
void parent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
void geometry(void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t, uint32_t) {}
void pid(void*, org_kde_plasma_window*, uint32_t) {}
void menu(void*, org_kde_plasma_window*, const char*, const char*) {}

// The entries must follow the event order of the protocol, as libwayland picks the handler by
// position.
const org_kde_plasma_window_listener WINDOW_LISTENER = {
    title, text, state, number, text, unmapped, initial, parent, geometry,
    none, pid, text, text, menu, text, text, text,
    // Events newer than the version bound, in newer protocol XML.
#ifdef ORG_KDE_PLASMA_WINDOW_CLIENT_GEOMETRY_SINCE_VERSION
    geometry,
#endif
#ifdef ORG_KDE_PLASMA_WINDOW_MAPPED_SINCE_VERSION
    none,
#endif
};

// Ignored, because windows are recorded from the uuid announcement below.
void window_by_id(void*, org_kde_plasma_window_management*, uint32_t) {}
void window_with_uuid(void* data, org_kde_plasma_window_management* management,
                      uint32_t, const char* uuid)
{
    auto* client = static_cast<Client*>(data);
    client->windows.push_back(std::make_unique<Window>());
    Window* window = client->windows.back().get();
    window->proxy = org_kde_plasma_window_management_get_window_by_uuid(management, uuid);
    // Added within the announcement's own handler, before any event for the new proxy can be
    // dispatched.
    org_kde_plasma_window_add_listener(window->proxy, &WINDOW_LISTENER, window);
}
void show_desktop(void*, org_kde_plasma_window_management*, uint32_t) {}
void stacking(void*, org_kde_plasma_window_management*, wl_array*) {}
void stacking_uuid(void*, org_kde_plasma_window_management*, const char*) {}
#ifdef ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STACKING_ORDER_CHANGED_2_SINCE_VERSION
void stacking_2(void*, org_kde_plasma_window_management*) {}
#endif
const org_kde_plasma_window_management_listener MANAGEMENT_LISTENER = {
    show_desktop, window_by_id, stacking, stacking_uuid, window_with_uuid,
#ifdef ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STACKING_ORDER_CHANGED_2_SINCE_VERSION
    stacking_2,
#endif
};

}  // namespace

int main(int argc, char** argv)
{
    // Empty means list only; argv[2] is read only when this is set.
    std::string action = argc == 3 ? argv[1] : "";
    if (argc != 1 && !(argc == 3 && (action == "activate" || action == "minimize"))) {
        fprintf(stderr, "usage: kova-test-plasma [activate TITLE | minimize TITLE]\n");
        return 1;
    }
    const char* socket = getenv("WAYLAND_DISPLAY");
    // An unset or empty name is refused here, since wl_display_connect would take a null name as
    // the default socket.
    wl_display* display = socket && *socket ? wl_display_connect(socket) : nullptr;
    if (!display) {
        fprintf(stderr, "kova-test-plasma: cannot connect\n");
        return 1;
    }
    // One deadline covers all the waits below together, not each of them.
    int64_t deadline = now_ms() + TIMEOUT_MS;
    Client client;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, &client);
    // The uuid announcements came with version 13.
    if (!round_trip(display, deadline) || client.version < 13) {
        fprintf(stderr, "kova-test-plasma: no org_kde_plasma_window_management\n");
        return 1;
    }
    client.management = static_cast<org_kde_plasma_window_management*>(
        wl_registry_bind(registry, client.name, &org_kde_plasma_window_management_interface,
                         client.version));
    org_kde_plasma_window_management_add_listener(client.management, &MANAGEMENT_LISTENER,
                                                  &client);
    // Holds once no window still awaits its first properties. Closed ones are passed over, as
    // theirs may never come.
    auto whole = [&] {
        for (const auto& window : client.windows)
            if (!window->initial && !window->unmapped)
                return false;
        return true;
    };
    // The round trip comes first to bring in the announcements; with an empty list, whole would
    // hold at once.
    bool ok = round_trip(display, deadline) && dispatch_until(display, deadline, whole);
    if (ok && !action.empty()) {
        Window* target = nullptr;
        // With equal titles the one announced first wins.
        for (const auto& window : client.windows)
            if (!target && !window->unmapped && window->title == argv[2])
                target = window.get();
        ok = target != nullptr;
        if (ok && action == "activate") {
            // The first argument names the bits to change, the second their new values: this sets
            // active and clears minimized, so a minimized window is restored too.
            org_kde_plasma_window_set_state(target->proxy, ACTIVE | MINIMIZED, ACTIVE);
            // Waits for KWin's own state event, not just for the request to be sent; a window
            // already active passes at once.
            ok = dispatch_until(display, deadline, [&] { return (target->states & ACTIVE) != 0; });
        } else if (ok) {
            org_kde_plasma_window_set_state(target->proxy, MINIMIZED, MINIMIZED);
            ok = dispatch_until(display, deadline,
                                [&] { return (target->states & MINIMIZED) != 0; });
        }
        // What the change made of the others (the active one before) is in
        // by the next answer.
        ok = ok && round_trip(display, deadline);
    }
    if (!ok) {
        fprintf(stderr, "kova-test-plasma: KWin did not answer as asked\n");
        return 1;
    }
    for (const auto& window : client.windows)
        if (!window->unmapped)
            printf("%c%c %s\n", window->states & ACTIVE ? 'A' : '-',
                   window->states & MINIMIZED ? 'M' : '-', window->title.c_str());
    wl_display_disconnect(display);
    return 0;
}
