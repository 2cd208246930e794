// kova-fake-wlr [OPTION...] TOPLEVEL...: a Wayland compositor of the tests'
// own, over libwayland-server, that offers a wl_seat and
// zwlr_foreign_toplevel_manager_v1 and nothing else, for the faults no real
// compositor shows on demand. Each client that binds the manager is
// announced the toplevels in the order given: a TOPLEVEL is its title, sent
// whole (title, state, done), or "-" and its title, sent with its title and
// then closed, never done. The build links copies of it against stub
// libraries named as wlroots' are, so that kova reads a wlroots of the
// test's choosing from its executable.
//   --not-dumpable  its /proc/PID/exe is closed to every other process of
//                   the user (prctl PR_SET_DUMPABLE 0)
//   --die-after N   ends, without a word, once it has sent N toplevels'
//                   titles to a client: a compositor that dies mid-list
//   --deaf          hears an activation and leaves every state as it was
//   --focused TITLE that toplevel is activated from the start
// Its socket is wayland-N in XDG_RUNTIME_DIR. An activation asked for is
// written to stdout as "activated TITLE" before the new states are sent.
// SIGTERM ends it.
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <wayland-server.h>

#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

namespace {

constexpr uint32_t MANAGER_VERSION = 3;

struct Toplevel {
    std::string title;
    bool closed_before_done;
    bool activated;
};

struct Fake {
    wl_display* display;
    std::vector<Toplevel> toplevels;
    std::vector<wl_resource*> handles;  // every client's, each naming its toplevel
    int die_after;                      // titles sent before it ends; 0: never
    int titles_sent;
    bool deaf;                          // activations change nothing
};

Fake fake;

size_t toplevel_of(wl_resource* handle)
{
    return size_t(reinterpret_cast<uintptr_t>(wl_resource_get_user_data(handle)));
}

void send_state(wl_resource* handle)
{
    wl_array states;
    wl_array_init(&states);
    if (fake.toplevels[toplevel_of(handle)].activated) {
        auto* state = static_cast<uint32_t*>(wl_array_add(&states, sizeof(uint32_t)));
        *state = ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
    }
    zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
    wl_array_release(&states);
}

void handle_destroyed(wl_resource* handle)
{
    for (size_t i = 0; i < fake.handles.size(); i++)
        if (fake.handles[i] == handle)
            fake.handles.erase(fake.handles.begin() + long(i));
}

void ignore(wl_client*, wl_resource*) {}
void ignore_output(wl_client*, wl_resource*, wl_resource*) {}
void ignore_rectangle(wl_client*, wl_resource*, wl_resource*, int32_t, int32_t, int32_t,
                      int32_t) {}

void activate(wl_client*, wl_resource* handle, wl_resource*)
{
    size_t chosen = toplevel_of(handle);
    printf("activated %s\n", fake.toplevels[chosen].title.c_str());
    fflush(stdout);
    if (fake.deaf)
        return;
    for (size_t i = 0; i < fake.toplevels.size(); i++)
        fake.toplevels[i].activated = i == chosen;
    for (wl_resource* each : fake.handles) {
        send_state(each);
        zwlr_foreign_toplevel_handle_v1_send_done(each);
    }
}

void destroy(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

const struct zwlr_foreign_toplevel_handle_v1_interface HANDLE = {
    .set_maximized = ignore,
    .unset_maximized = ignore,
    .set_minimized = ignore,
    .unset_minimized = ignore,
    .activate = activate,
    .close = ignore,
    .set_rectangle = ignore_rectangle,
    .destroy = destroy,
    .set_fullscreen = ignore_output,
    .unset_fullscreen = ignore,
};

void stop(wl_client*, wl_resource* manager)
{
    zwlr_foreign_toplevel_manager_v1_send_finished(manager);
    wl_resource_destroy(manager);
}

const struct zwlr_foreign_toplevel_manager_v1_interface MANAGER = {.stop = stop};

// The toplevels, in the order given, to a client that bound the manager.
void bind_manager(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* manager =
        wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface, int(version), id);
    if (!manager) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(manager, &MANAGER, nullptr, nullptr);
    for (size_t i = 0; i < fake.toplevels.size(); i++) {
        const Toplevel& toplevel = fake.toplevels[i];
        wl_resource* handle = wl_resource_create(
            client, &zwlr_foreign_toplevel_handle_v1_interface, int(version), 0);
        if (!handle) {
            wl_client_post_no_memory(client);
            return;
        }
        wl_resource_set_implementation(handle, &HANDLE, reinterpret_cast<void*>(uintptr_t(i)),
                                       handle_destroyed);
        zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
        zwlr_foreign_toplevel_handle_v1_send_title(handle, toplevel.title.c_str());
        if (fake.die_after > 0 && ++fake.titles_sent == fake.die_after) {
            wl_client_flush(client);
            _exit(0);
        }
        if (toplevel.closed_before_done) {
            zwlr_foreign_toplevel_handle_v1_send_closed(handle);
            continue;
        }
        fake.handles.push_back(handle);
        send_state(handle);
        zwlr_foreign_toplevel_handle_v1_send_done(handle);
    }
}

void no_device(wl_client* client, wl_resource*, uint32_t)
{
    wl_client_post_implementation_error(client, "the fake seat has no devices");
}

const struct wl_seat_interface SEAT = {
    .get_pointer = no_device,
    .get_keyboard = no_device,
    .get_touch = no_device,
    .release = destroy,
};

void bind_seat(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* seat = wl_resource_create(client, &wl_seat_interface, int(version), id);
    if (!seat) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(seat, &SEAT, nullptr, nullptr);
    wl_seat_send_capabilities(seat, 0);
}

int terminate(int, void* display)
{
    wl_display_terminate(static_cast<wl_display*>(display));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* focused = nullptr;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; i++) {
        if (strcmp(argv[i], "--not-dumpable") == 0)
            prctl(PR_SET_DUMPABLE, 0);
        else if (strcmp(argv[i], "--die-after") == 0 && i + 1 < argc)
            fake.die_after = atoi(argv[++i]);
        else if (strcmp(argv[i], "--deaf") == 0)
            fake.deaf = true;
        else if (strcmp(argv[i], "--focused") == 0 && i + 1 < argc)
            focused = argv[++i];
        else
            break;
    }
    if (i == argc) {
        fputs("usage: kova-fake-wlr [--not-dumpable] [--die-after N] [--deaf]"
              " [--focused TITLE] TOPLEVEL...\n",
              stderr);
        return 2;
    }
    for (; i < argc; i++) {
        bool closed = argv[i][0] == '-';
        std::string title = closed ? argv[i] + 1 : argv[i];
        fake.toplevels.push_back({title, closed, focused && title == focused});
    }
    fake.display = wl_display_create();
    const char* socket = fake.display ? wl_display_add_socket_auto(fake.display) : nullptr;
    if (!socket ||
        !wl_global_create(fake.display, &wl_seat_interface, 1, nullptr, bind_seat) ||
        !wl_global_create(fake.display, &zwlr_foreign_toplevel_manager_v1_interface,
                          MANAGER_VERSION, nullptr, bind_manager)) {
        fputs("kova-fake-wlr: no socket or globals\n", stderr);
        return 1;
    }
    wl_event_loop* loop = wl_display_get_event_loop(fake.display);
    wl_event_source* term = wl_event_loop_add_signal(loop, SIGTERM, terminate, fake.display);
    wl_display_run(fake.display);
    wl_event_source_remove(term);
    wl_display_destroy_clients(fake.display);
    wl_display_destroy(fake.display);
    return 0;
}
