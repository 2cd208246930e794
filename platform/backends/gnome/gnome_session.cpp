// The request's calls to GNOME Shell: the extension's List read into plain
// records, and its Activate.
#include "platform/backends/gnome/gnome_session.h"

#include <cstdlib>
#include <cstring>

#include <systemd/sd-bus.h>

#include "platform/backends/gnome/gnome_extension_state.h"
#include "platform/backends/gnome/gnome_list_json.h"
#include "platform/shared/posix/monotonic_clock.h"

namespace {

// kova's extension (gnome-extension/kova-windows.js).
const char OBJECT_PATH[] = "/invalid/kova/Windows";
const char INTERFACE[] = "invalid.kova.Windows";

// A call to destination, its reply into *reply; false when it could not
// be made or answered by the session's deadline.
bool call(GnomeSession* session, const char* destination, const char* path,
          const char* interface, const char* member, sd_bus_message** reply,
          const char* types = nullptr, uint32_t argument = 0)
{
    sd_bus_message* message = nullptr;
    bool made = sd_bus_message_new_method_call(session->bus->sd, &message, destination, path,
                                               interface, member) >= 0 &&
        (!types || sd_bus_message_append(message, types, argument) >= 0);
    *reply = made ? session_bus_call(session->bus, message, session->deadline_ms) : nullptr;
    bool answered = *reply != nullptr;
    sd_bus_message_unref(message);
    return answered;
}

// The windows of List's reply, its one string, into session->windows;
// false when the reply is not as the extension writes it or memory runs
// out.
bool windows_read(GnomeSession* session, sd_bus_message* reply)
{
    const char* json = nullptr;
    return sd_bus_message_read_basic(reply, 's', &json) > 0 &&
        gnome_windows_from_json(json, strlen(json), &session->windows,
                                &session->window_count);
}

}  // namespace

bool gnome_session_open(GnomeSession* session, BusPeer* peer, int64_t deadline_ms,
                        DesktopReport* report)
{
    *session = {};
    session->bus = peer->bus;
    session->deadline_ms = deadline_ms;
    session->report = report;
    memcpy(session->shell, peer->owner, strnlen(peer->owner, BUS_NAME_ROOM - 1));
    return true;
}

void gnome_session_close(GnomeSession* session)
{
    free(session->windows);
    free(session->listed);
    entry_list_release(&session->list);
    *session = {};
}

const EntryList* gnome_entries(GnomeSession* session)
{
    if (session->list.read)
        return &session->list;
    sd_bus_message* reply = nullptr;
    bool read = call(session, session->shell, OBJECT_PATH, INTERFACE, "List", &reply) &&
        windows_read(session, reply);
    sd_bus_message_unref(reply);
    // A shell that did not answer in time would not answer this either.
    DesktopReport* report = session->report;
    if (!read && report->diagnose && !report->step &&
        monotonic_ms() < session->deadline_ms)
        gnome_extension_state_read(session->bus, session->shell, session->deadline_ms, report);
    if (!read)
        return nullptr;
    uint32_t count = session->window_count;
    session->listed = static_cast<uint32_t*>(calloc(size_t(count) + 1, sizeof(uint32_t)));
    if (!session->listed || !entry_list_make(&session->list, count))
        return nullptr;
    session->list.count =
        gnome_list_build(session->windows, count, session->listed, session->list.entries);
    session->list.read = true;
    return &session->list;
}

const GnomeWindow* gnome_listed(GnomeSession* session, uint32_t handle)
{
    if (!gnome_entries(session) || handle == 0 || handle > session->list.count)
        return nullptr;
    return &session->windows[session->listed[handle - 1]];
}

uint32_t gnome_switch_to(GnomeSession* session, uint32_t handle)
{
    const GnomeWindow* window = gnome_listed(session, handle);
    if (!window)
        return 1;
    // The extension answers once the focus is there, or false after its
    // own second; the request's deadline bounds the wait for its answer.
    sd_bus_message* reply = nullptr;
    int focused = 0;
    bool answered = call(session, session->shell, OBJECT_PATH, INTERFACE, "Activate", &reply,
                         "u", window->id) &&
        sd_bus_message_read(reply, "b", &focused) > 0;
    sd_bus_message_unref(reply);
    return answered && focused ? 0 : 1;
}
