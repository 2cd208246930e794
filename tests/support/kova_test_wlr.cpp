// kova-test-wlr list | activate TITLE | minimize TITLE: the tests' view of
// a wlroots desktop from outside kova, over the foreign-toplevel protocol
// on WAYLAND_DISPLAY (never a default socket).
//   list      one line a toplevel, in the order the compositor announced
//             them: its states ("a" activated, "m" minimized, or "-"), a
//             blank, its title
//   activate  asks for the toplevel of that title to be activated on the
//   minimize  first seat, or minimized, and waits until it says so
// Every wait ends within 5 s. Exit 0; 1 when a step failed (no connection,
// no such title, no answer in time); 3 when the compositor offers no
// zwlr_foreign_toplevel_manager_v1 (or, to activate, no seat).
#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <wayland-client.h>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace {

constexpr int WAIT_MS = 5000;
constexpr uint32_t MANAGER_VERSION = 3;

struct Toplevel {
    zwlr_foreign_toplevel_handle_v1* handle;
    std::string title;
    bool activated, minimized;
    bool done, closed;
};

struct View {
    wl_display* display;
    zwlr_foreign_toplevel_manager_v1* manager;
    wl_seat* seat;
    std::vector<Toplevel*> toplevels;
};

int64_t now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void on_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version)
{
    auto* view = static_cast<View*>(data);
    if (strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 && !view->manager)
        view->manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
            version < MANAGER_VERSION ? version : MANAGER_VERSION));
    else if (strcmp(interface, wl_seat_interface.name) == 0 && !view->seat)
        view->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY = {on_global, on_global_remove};

Toplevel* of(void* data)
{
    return static_cast<Toplevel*>(data);
}

void on_title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title)
{
    of(data)->title = title;
}

void on_app_id(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
void on_output(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}

void on_state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
{
    Toplevel* toplevel = of(data);
    toplevel->activated = toplevel->minimized = false;
    const auto* values = static_cast<const uint32_t*>(states->data);
    for (size_t i = 0; i < states->size / sizeof(uint32_t); i++) {
        toplevel->activated |= values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
        toplevel->minimized |= values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED;
    }
}

void on_done(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    of(data)->done = true;
}

void on_closed(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    of(data)->closed = true;
}

void on_parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener HANDLE = {
    on_title, on_app_id, on_output, on_output, on_state, on_done, on_closed, on_parent,
};

void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                 zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* toplevel = new Toplevel{handle, "", false, false, false, false};
    static_cast<View*>(data)->toplevels.push_back(toplevel);
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &HANDLE, toplevel);
}

void on_finished(void*, zwlr_foreign_toplevel_manager_v1*) {}

const zwlr_foreign_toplevel_manager_v1_listener MANAGER = {on_toplevel, on_finished};

// Dispatches until holds() or the deadline; false on a broken connection or
// a deadline that passed first.
template <typename Holds>
bool dispatch_until(wl_display* display, int64_t deadline, Holds holds)
{
    for (;;) {
        if (wl_display_dispatch_pending(display) < 0)
            return false;
        if (holds())
            return true;
        while (wl_display_prepare_read(display) != 0)
            if (wl_display_dispatch_pending(display) < 0)
                return false;
        wl_display_flush(display);
        pollfd readable{wl_display_get_fd(display), POLLIN, 0};
        int64_t left = deadline - now_ms();
        if (left <= 0 || poll(&readable, 1, int(left)) <= 0) {
            wl_display_cancel_read(display);
            return false;
        }
        if (wl_display_read_events(display) < 0)
            return false;
    }
}

bool all_done(const View& view)
{
    for (const Toplevel* toplevel : view.toplevels)
        if (!toplevel->done && !toplevel->closed)
            return false;
    return true;
}

// The listing: a round trip for the toplevels, then each one's done.
bool listed(View* view, int64_t deadline)
{
    bool synced = false;
    wl_callback* sync = wl_display_sync(view->display);
    static const wl_callback_listener SYNCED = {
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback_add_listener(sync, &SYNCED, &synced);
    bool done = dispatch_until(view->display, deadline, [&] { return synced; }) &&
        dispatch_until(view->display, deadline, [&] { return all_done(*view); });
    wl_callback_destroy(sync);
    return done;
}

Toplevel* titled(const View& view, const char* title)
{
    for (Toplevel* toplevel : view.toplevels)
        if (!toplevel->closed && toplevel->title == title)
            return toplevel;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    bool list = argc == 2 && strcmp(argv[1], "list") == 0;
    bool activate = argc == 3 && strcmp(argv[1], "activate") == 0;
    bool minimize = argc == 3 && strcmp(argv[1], "minimize") == 0;
    if (!list && !activate && !minimize) {
        fputs("usage: kova-test-wlr list | activate TITLE | minimize TITLE\n", stderr);
        return 2;
    }
    const char* name = getenv("WAYLAND_DISPLAY");
    if (!name || !*name || !getenv("XDG_RUNTIME_DIR")) {
        fputs("kova-test-wlr: WAYLAND_DISPLAY or XDG_RUNTIME_DIR is not set\n", stderr);
        return 1;
    }
    View view{};
    view.display = wl_display_connect(name);
    if (!view.display) {
        fprintf(stderr, "kova-test-wlr: cannot connect to %s\n", name);
        return 1;
    }
    int64_t deadline = now_ms() + WAIT_MS;
    wl_registry* registry = wl_display_get_registry(view.display);
    wl_registry_add_listener(registry, &REGISTRY, &view);
    bool offered = wl_display_roundtrip(view.display) >= 0 && view.manager;
    if (!offered || (activate && !view.seat)) {
        fprintf(stderr, "kova-test-wlr: the compositor offers no %s\n",
                offered ? "wl_seat" : "zwlr_foreign_toplevel_manager_v1");
        wl_display_disconnect(view.display);
        return 3;
    }
    zwlr_foreign_toplevel_manager_v1_add_listener(view.manager, &MANAGER, &view);
    int result = 1;
    if (!listed(&view, deadline)) {
        fputs("kova-test-wlr: the toplevels did not come within 5 s\n", stderr);
    } else if (list) {
        for (const Toplevel* toplevel : view.toplevels)
            if (!toplevel->closed)
                printf("%s %s\n",
                       toplevel->activated ? (toplevel->minimized ? "am" : "a")
                                           : (toplevel->minimized ? "m" : "-"),
                       toplevel->title.c_str());
        result = 0;
    } else if (Toplevel* toplevel = titled(view, argv[2])) {
        if (activate)
            zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, view.seat);
        else
            zwlr_foreign_toplevel_handle_v1_set_minimized(toplevel->handle);
        bool said = dispatch_until(view.display, deadline, [&] {
            return toplevel->closed || (activate ? toplevel->activated : toplevel->minimized);
        });
        if (said && !toplevel->closed)
            result = 0;
        else
            fprintf(stderr, "kova-test-wlr: \"%s\" did not say %s within 5 s\n", argv[2],
                    activate ? "activated" : "minimized");
    } else {
        fprintf(stderr, "kova-test-wlr: no toplevel \"%s\"\n", argv[2]);
    }
    fflush(stdout);
    // The compositor drops every object of the connection as it closes.
    wl_display_disconnect(view.display);
    return result;
}
