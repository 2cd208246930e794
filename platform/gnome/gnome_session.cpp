// The request's calls to GNOME Shell: the extension's List read into plain
// records, and its Activate.
#include "platform/gnome/gnome_session.h"

#include <cstdlib>
#include <cstring>

#include <systemd/sd-bus.h>

#include "platform/text/title_decode.h"

namespace {

// kova's extension (gnome-extension/kova-windows.js).
const char OBJECT_PATH[] = "/invalid/kova/Windows";
const char INTERFACE[] = "invalid.kova.Windows";
// A window of List: (id, title, pid, workspace, minimized, skip-taskbar,
// type, focused).
const char WINDOW_SIGNATURE[] = "usuibbsb";
const char WINDOW_STRUCT[] = "(usuibbsb)";

constexpr NameProperty NO_NAME = {NAME_ABSENT, nullptr, 0};

// A call to destination, its reply into *reply; false when it could not
// be made or answered by the session's deadline.
bool call(GnomeSession* session, const char* destination, const char* path,
          const char* interface, const char* member, sd_bus_message** reply,
          const char* types = nullptr, uint32_t argument = 0)
{
    sd_bus_message* message = nullptr;
    bool made = sd_bus_message_new_method_call(session->bus, &message, destination, path,
                                               interface, member) >= 0 &&
        (!types || sd_bus_message_append(message, types, argument) >= 0);
    *reply = made ? session_bus_call(session->bus, message, session->deadline_ms) : nullptr;
    bool answered = *reply != nullptr;
    sd_bus_message_unref(message);
    return answered;
}

// Appends the windows of List's reply to session->windows; false when the
// reply is not as the extension writes it or memory runs out.
bool windows_read(GnomeSession* session, sd_bus_message* reply)
{
    if (sd_bus_message_enter_container(reply, 'a', WINDOW_STRUCT) <= 0)
        return false;
    uint32_t room = 0;
    int entered;
    while ((entered = sd_bus_message_enter_container(reply, 'r', WINDOW_SIGNATURE)) > 0) {
        uint32_t id = 0, pid = 0;
        int32_t workspace = 0;
        int minimized = 0, skip_taskbar = 0, focused = 0;
        const char* title = nullptr;
        const char* type = nullptr;
        if (sd_bus_message_read(reply, WINDOW_SIGNATURE, &id, &title, &pid, &workspace,
                                &minimized, &skip_taskbar, &type, &focused) <= 0 ||
            sd_bus_message_exit_container(reply) < 0)
            return false;
        if (session->window_count == room) {
            uint32_t grown = room ? 2 * room : 16;
            auto* bigger = static_cast<GnomeWindow*>(
                realloc(session->windows, size_t(grown) * sizeof(GnomeWindow)));
            if (!bigger)
                return false;
            session->windows = bigger;
            room = grown;
        }
        GnomeWindow& window = session->windows[session->window_count++];
        window = {};
        window.id = id;
        window.pid = pid;
        window.minimized = minimized != 0;
        window.skip_taskbar = skip_taskbar != 0;
        window.kind = gnome_window_kind(type);
        // D-Bus strings are valid UTF-8; title_decode cuts them to size.
        NameProperty name = {NAME_UTF8, reinterpret_cast<const uint8_t*>(title),
                             uint32_t(strnlen(title, MAXNAMEL + 4))};
        title_decode(name, NO_NAME, window.title);
    }
    return entered == 0 && sd_bus_message_exit_container(reply) >= 0;
}

}  // namespace

void gnome_session_open(GnomeSession* session, sd_bus* bus, const char* shell,
                        int64_t deadline_ms)
{
    *session = {};
    session->bus = bus;
    session->deadline_ms = deadline_ms;
    memcpy(session->shell, shell, strnlen(shell, BUS_NAME_ROOM - 1));
}

void gnome_session_close(GnomeSession* session)
{
    free(session->windows);
    free(session->listed);
    free(session->entries);
    *session = {};
}

bool gnome_entries_read(GnomeSession* session)
{
    if (session->entries_read)
        return true;
    sd_bus_message* reply = nullptr;
    bool read = call(session, session->shell, OBJECT_PATH, INTERFACE, "List", &reply) &&
        windows_read(session, reply);
    sd_bus_message_unref(reply);
    if (!read)
        return false;
    uint32_t count = session->window_count;
    session->listed = static_cast<uint32_t*>(calloc(size_t(count) + 1, sizeof(uint32_t)));
    session->entries = static_cast<SWENTRY*>(calloc(size_t(count) + 1, sizeof(SWENTRY)));
    if (!session->listed || !session->entries)
        return false;
    session->entry_count =
        gnome_list_build(session->windows, count, session->listed, session->entries);
    session->entries_read = true;
    return true;
}

const GnomeWindow* gnome_listed(GnomeSession* session, uint32_t handle)
{
    if (!gnome_entries_read(session) || handle == 0 || handle > session->entry_count)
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
