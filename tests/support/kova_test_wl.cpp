// kova-test-wl APP_ID TITLE...: the tests' Wayland client. One connection
// to WAYLAND_DISPLAY, one xdg toplevel per title, in the order given, each
// with a wl_shm buffer so that the compositor maps it. Prints "ready" once
// every one has been configured, acknowledged and committed with its
// buffer and the compositor has answered a round trip after that; keeps
// them until its stdin ends.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wayland-client.h>

#include "xdg-shell-client-protocol.h"

namespace {

// The benchmark holds a hundred or more windows in one process.
constexpr int MAX_WINDOWS = 512;
constexpr int SIDE = 64;  // a tiling compositor sizes the window, not this
constexpr int STRIDE = SIDE * 4;

struct Window {
    wl_surface* surface;
    xdg_surface* xdg;
    xdg_toplevel* toplevel;
    wl_buffer* buffer;
    bool configured;
};

struct Client {
    wl_display* display;
    wl_registry* registry;
    wl_compositor* compositor;
    wl_shm* shm;
    xdg_wm_base* wm_base;
    Window windows[MAX_WINDOWS];
    int count;
};

void on_global(void* data, wl_registry* registry, uint32_t name,
               const char* interface, uint32_t version)
{
    auto* client = static_cast<Client*>(data);
    if (strcmp(interface, wl_compositor_interface.name) == 0)
        client->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (strcmp(interface, wl_shm_interface.name) == 0)
        client->shm = static_cast<wl_shm*>(
            wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (strcmp(interface, xdg_wm_base_interface.name) == 0 && version >= 1)
        client->wm_base = static_cast<xdg_wm_base*>(
            wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
}

void on_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY = {on_global, on_global_remove};

void on_ping(void*, xdg_wm_base* wm_base, uint32_t serial)
{
    xdg_wm_base_pong(wm_base, serial);
}

const xdg_wm_base_listener WM_BASE = {on_ping};

// Every configure is acknowledged and committed at once: sway holds its
// transactions, focus changes included, until the client has done so.
void on_surface_configure(void* data, xdg_surface* xdg, uint32_t serial)
{
    auto* window = static_cast<Window*>(data);
    xdg_surface_ack_configure(xdg, serial);
    if (!window->configured)
        wl_surface_attach(window->surface, window->buffer, 0, 0);
    wl_surface_commit(window->surface);
    window->configured = true;
}

const xdg_surface_listener SURFACE = {on_surface_configure};

void on_toplevel_configure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void on_toplevel_close(void*, xdg_toplevel*) {}
// Not sent at version 1, which is what is bound.
void on_toplevel_bounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void on_toplevel_capabilities(void*, xdg_toplevel*, wl_array*) {}

const xdg_toplevel_listener TOPLEVEL = {on_toplevel_configure, on_toplevel_close,
                                        on_toplevel_bounds, on_toplevel_capabilities};

// A grey buffer in a pool of its own; nullptr on failure.
wl_buffer* make_buffer(wl_shm* shm)
{
    int fd = memfd_create("kova-test-wl", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    wl_buffer* buffer = nullptr;
    if (ftruncate(fd, STRIDE * SIDE) == 0) {
        void* pixels = mmap(nullptr, STRIDE * SIDE, PROT_READ | PROT_WRITE,
                            MAP_SHARED, fd, 0);
        if (pixels != MAP_FAILED) {
            memset(pixels, 0x80, STRIDE * SIDE);
            munmap(pixels, STRIDE * SIDE);
            wl_shm_pool* pool = wl_shm_create_pool(shm, fd, STRIDE * SIDE);
            buffer = wl_shm_pool_create_buffer(pool, 0, SIDE, SIDE, STRIDE,
                                               WL_SHM_FORMAT_XRGB8888);
            wl_shm_pool_destroy(pool);
        }
    }
    close(fd);
    return buffer;
}

bool all_configured(const Client* client)
{
    for (int i = 0; i < client->count; i++)
        if (!client->windows[i].configured)
            return false;
    return true;
}

// Serves the compositor (pings, configures) until stdin ends or the
// connection breaks.
void hold(Client* client)
{
    int fd = wl_display_get_fd(client->display);
    for (;;) {
        while (wl_display_prepare_read(client->display) != 0)
            wl_display_dispatch_pending(client->display);
        wl_display_flush(client->display);
        pollfd watched[2] = {{fd, POLLIN, 0}, {0, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            wl_display_cancel_read(client->display);
            return;
        }
        if (watched[0].revents & POLLIN) {
            if (wl_display_read_events(client->display) != 0)
                return;
        } else {
            wl_display_cancel_read(client->display);
        }
        if (wl_display_dispatch_pending(client->display) < 0 ||
            (watched[0].revents & (POLLERR | POLLHUP)))
            return;
        if (watched[1].revents) {
            char buffer[256];
            if (read(0, buffer, sizeof buffer) <= 0)
                return;
        }
    }
}

void destroy(Client* client)
{
    for (int i = client->count - 1; i >= 0; i--) {
        Window& window = client->windows[i];
        if (window.toplevel)
            xdg_toplevel_destroy(window.toplevel);
        if (window.xdg)
            xdg_surface_destroy(window.xdg);
        if (window.surface)
            wl_surface_destroy(window.surface);
        if (window.buffer)
            wl_buffer_destroy(window.buffer);
    }
    if (client->wm_base)
        xdg_wm_base_destroy(client->wm_base);
    if (client->shm)
        wl_shm_destroy(client->shm);
    if (client->compositor)
        wl_compositor_destroy(client->compositor);
    if (client->registry)
        wl_registry_destroy(client->registry);
    wl_display_disconnect(client->display);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc - 2 > MAX_WINDOWS) {
        fprintf(stderr, "usage: kova-test-wl APP_ID TITLE... (%d titles at most)\n",
                MAX_WINDOWS);
        return 2;
    }
    // Never the default socket: only the one named.
    const char* name = getenv("WAYLAND_DISPLAY");
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!name || !*name || !runtime || !*runtime) {
        fputs("kova-test-wl: WAYLAND_DISPLAY or XDG_RUNTIME_DIR is not set\n", stderr);
        return 1;
    }
    Client client{};
    client.display = wl_display_connect(name);
    if (!client.display) {
        fprintf(stderr, "kova-test-wl: cannot connect to %s\n", name);
        return 1;
    }
    client.registry = wl_display_get_registry(client.display);
    wl_registry_add_listener(client.registry, &REGISTRY, &client);
    if (wl_display_roundtrip(client.display) < 0 || !client.compositor ||
        !client.shm || !client.wm_base) {
        fputs("kova-test-wl: the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n",
              stderr);
        destroy(&client);
        return 1;
    }
    xdg_wm_base_add_listener(client.wm_base, &WM_BASE, nullptr);
    const char* app_id = argv[1];
    for (int i = 2; i < argc; i++) {
        Window& window = client.windows[client.count++];
        window.buffer = make_buffer(client.shm);
        window.surface = wl_compositor_create_surface(client.compositor);
        window.xdg = xdg_wm_base_get_xdg_surface(client.wm_base, window.surface);
        xdg_surface_add_listener(window.xdg, &SURFACE, &window);
        window.toplevel = xdg_surface_get_toplevel(window.xdg);
        xdg_toplevel_add_listener(window.toplevel, &TOPLEVEL, &window);
        xdg_toplevel_set_title(window.toplevel, argv[i]);
        xdg_toplevel_set_app_id(window.toplevel, app_id);
        // The first commit, without a buffer, asks for the first configure.
        wl_surface_commit(window.surface);
        if (!window.buffer) {
            fputs("kova-test-wl: no shared memory buffer\n", stderr);
            destroy(&client);
            return 1;
        }
        // One at a time, so that the compositor maps them in this order.
        while (!window.configured)
            if (wl_display_dispatch(client.display) < 0) {
                fputs("kova-test-wl: the connection broke\n", stderr);
                destroy(&client);
                return 1;
            }
    }
    int result = 1;
    if (all_configured(&client) && wl_display_roundtrip(client.display) >= 0) {
        puts("ready");
        fflush(stdout);
        hold(&client);
        result = 0;
    }
    destroy(&client);
    return result;
}
