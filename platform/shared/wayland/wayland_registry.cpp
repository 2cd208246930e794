// Connecting to the session's compositor and reading its registry.
#include "platform/shared/wayland/wayland_registry.h"

#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <wayland-client.h>

#include "platform/shared/wayland/wayland_connect.h"
#include "platform/shared/wayland/wayland_wait.h"

// libwayland 1.23 and later let a connection's buffers grow while a
// compositor sends faster than they are read; older ones keep them at the
// smallest size and lack the call, which is then null here.
extern "C" void wl_display_set_max_buffer_size(wl_display* display, size_t max_buffer_size)
    __attribute__((weak));

namespace {

// The buffers' size in libwayland before they could grow: a flood then
// waits in the socket, and is read as it is dispatched.
constexpr size_t BUFFER_MAX = 4096;

void offer_note(WaylandOffer* offer, uint32_t name, uint32_t version)
{
    if (offer->version == 0)
        *offer = {name, version};
}

void registry_global(void* data, wl_registry*, uint32_t name, const char* interface,
                     uint32_t version)
{
    auto* connection = static_cast<WaylandConnection*>(data);
    if (strcmp(interface, wl_seat_interface.name) == 0) {
        offer_note(&connection->seat, name, version);
        return;
    }
    for (uint32_t i = 0; i < connection->wanted_count; i++)
        if (strcmp(interface, connection->wanted[i]) == 0)
            offer_note(&connection->offers[i], name, version);
}

// A global removed within the request is used as bound; the compositor
// ignores requests on it.
void registry_global_remove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {
    .global = registry_global,
    .global_remove = registry_global_remove,
};

// The report of the request this thread serves, while its connection is
// open: libwayland logs on the thread that dispatches.
pthread_key_t logged_into;
bool logged_into_made;

// libwayland's log handler: its messages (a compositor's wl_display.error
// among them, terminal escapes and all) go into the request's report,
// never to stderr, where the default handler writes them.
void log_quietly(const char* format, va_list arguments)
{
    auto* report = logged_into_made
        ? static_cast<DesktopReport*>(pthread_getspecific(logged_into)) : nullptr;
    if (!report)
        return;
    char* said = report->desktop_said;
    vsnprintf(said, REPORT_TEXT_ROOM, format, arguments);
    size_t length = strlen(said);
    if (length > 0 && said[length - 1] == '\n')
        said[length - 1] = '\0';
}

void install_quiet_log()
{
    logged_into_made = pthread_key_create(&logged_into, nullptr) == 0;
    wl_log_set_handler_client(log_quietly);
}

// The handler is the process's, not the connection's: installed once, as
// the first connection opens, it stays for the life of the process. That
// is what kova's host wants too: a REXX script that loads KOVA2 has no
// Wayland client of its own whose messages this would take, and had it
// one, a compositor's error would still reach it through its own calls.
// pthread_once, not a static's guard, which would need libstdc++.
pthread_once_t quiet_once = PTHREAD_ONCE_INIT;

void quiet_libwayland()
{
    pthread_once(&quiet_once, install_quiet_log);
}

// Notes report as the one this thread's messages go into; nullptr: none.
void log_into(DesktopReport* report)
{
    if (logged_into_made)
        pthread_setspecific(logged_into, report);
}

}  // namespace

bool wayland_connection_open(WaylandConnection* connection, const char* const* wanted,
                             uint32_t wanted_count, int64_t deadline_ms, DesktopReport* report)
{
    *connection = {};
    if (wanted_count > WAYLAND_WANTED_MAX)
        return false;
    for (uint32_t i = 0; i < wanted_count; i++)
        connection->wanted[i] = wanted[i];
    connection->wanted_count = wanted_count;
    quiet_libwayland();
    log_into(report);
    int fd = wayland_connect(deadline_ms);
    if (fd < 0)
        return false;
    connection->display = wl_display_connect_to_fd(fd);  // closes fd on failure
    if (connection->display && wl_display_set_max_buffer_size)
        wl_display_set_max_buffer_size(connection->display, BUFFER_MAX);
    if (connection->display)
        connection->registry = wl_display_get_registry(connection->display);
    bool offered = connection->registry &&
        wl_registry_add_listener(connection->registry, &REGISTRY_LISTENER, connection) == 0 &&
        wayland_round_trip(connection->display, deadline_ms);
    if (!offered)
        wayland_connection_close(connection);
    return offered;
}

void wayland_connection_close(WaylandConnection* connection)
{
    if (connection->registry)
        wl_registry_destroy(connection->registry);
    if (connection->display)
        wl_display_disconnect(connection->display);
    *connection = {};
    log_into(nullptr);
}

WaylandOffer wayland_offered(const WaylandConnection& connection, const wl_interface* interface)
{
    for (uint32_t i = 0; i < connection.wanted_count; i++)
        if (strcmp(connection.wanted[i], interface->name) == 0)
            return connection.offers[i];
    return {};
}

void* wayland_bind(const WaylandConnection& connection, WaylandOffer offer,
                   const wl_interface* interface, uint32_t newest_known, uint32_t* version)
{
    *version = offer.version < newest_known ? offer.version : newest_known;
    void* bound = *version == 0
        ? nullptr : wl_registry_bind(connection.registry, offer.name, interface, *version);
    if (!bound)
        *version = 0;
    return bound;
}
