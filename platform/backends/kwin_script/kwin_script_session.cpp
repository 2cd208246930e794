// The request's KWin script: exported object, load, List, switch, close.
// The script calls kova back on kova's own connection; every call that
// does not come from KWin's connection, or does not bring the request's
// secret, is refused: KWin runs any client's scripts.
#include "platform/backends/kwin_script/kwin_script_session.h"

#include <cstdlib>
#include <cstring>

#include <systemd/sd-bus.h>

#include "platform/backends/kwin_script/kwin_script_text.h"
#include "platform/shared/entries/switch_deadline.h"
#include "platform/shared/posix/monotonic_clock.h"

namespace {

constexpr char KWIN_NAME[] = "org.kde.KWin";
// Of the request's time, what is kept for the unload of a script that did
// not call in time: KWin answers a call in a few milliseconds.
constexpr int64_t UNLOAD_WAIT_MS = 250;

KwinScriptSession* of(void* data)
{
    return static_cast<KwinScriptSession*>(data);
}

// A call of the script's: from KWin's connection, its first argument the
// request's secret, which it consumes.
bool from_script(const KwinScriptSession* session, sd_bus_message* call)
{
    const char* sender = sd_bus_message_get_sender(call);
    const char* secret = nullptr;
    return sender && strcmp(sender, session->kwin) == 0 &&
        sd_bus_message_read_basic(call, 's', &secret) > 0 &&
        kwin_script_secret_same(secret, session->secret);
}

// The strings of an array of variants that each hold one ("av", as KWin
// sends a script's array of strings), into a malloc'd array of pointers
// into the message; past ENTRY_LIST_MAX they are read and left out. false
// on any other content.
bool strings_read(sd_bus_message* call, const char*** strings, uint32_t* count)
{
    *strings = nullptr;
    *count = 0;
    uint32_t room = 0;
    if (sd_bus_message_enter_container(call, 'a', "v") <= 0)
        return false;
    for (;;) {
        int entered = sd_bus_message_enter_container(call, 'v', "s");
        if (entered == 0)
            break;
        const char* text = nullptr;
        if (entered < 0 || sd_bus_message_read_basic(call, 's', &text) <= 0 ||
            sd_bus_message_exit_container(call) < 0)
            return false;
        if (*count == ENTRY_LIST_MAX)
            continue;
        if (*count == room) {
            room = room ? 2 * room : 32;
            auto* bigger =
                static_cast<const char**>(realloc(*strings, size_t(room) * sizeof(char*)));
            if (!bigger)
                return false;
            *strings = bigger;
        }
        (*strings)[(*count)++] = text;
    }
    return sd_bus_message_exit_container(call) >= 0;
}

// List(av titles, av records): one title and one record per window.
bool list_read(KwinScriptSession* session, sd_bus_message* call)
{
    const char** titles = nullptr;
    const char** records = nullptr;
    uint32_t title_count = 0;
    uint32_t record_count = 0;
    bool read = strings_read(call, &titles, &title_count) &&
        strings_read(call, &records, &record_count) && title_count == record_count;
    if (read) {
        session->windows = static_cast<KwinScriptWindow*>(
            calloc(size_t(title_count) + 1, sizeof(KwinScriptWindow)));
        read = session->windows && entry_list_make(&session->list, title_count);
    }
    for (uint32_t i = 0; read && i < title_count; i++)
        read = kwin_window_parse(records[i], titles[i], &session->windows[i]);
    if (read) {
        session->list.count = kwin_list_build(session->windows, title_count, session->list.entries);
        session->list.read = true;
    }
    free(titles);
    free(records);
    return read;
}

int on_list(sd_bus_message* call, void* data, sd_bus_error* error)
{
    KwinScriptSession* session = of(data);
    if (!from_script(session, call))
        return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "only kova's script may call");
    if (session->listed || session->given_up)
        return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "listed already");
    session->listed = true;
    // KWin read the file, so it is not needed any more.
    kwin_script_file_remove(&session->file);
    session->list_ok = list_read(session, call);
    if (!session->list_ok)
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "unreadable list");
    // Answered by the switch, with the window to activate, or by the close.
    session->list_call = sd_bus_message_ref(call);
    return 1;
}

int on_activated(sd_bus_message* call, void* data, sd_bus_error* error)
{
    KwinScriptSession* session = of(data);
    if (!from_script(session, call))
        return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "only kova's script may call");
    const char* id = nullptr;
    if (sd_bus_message_read_basic(call, 's', &id) <= 0)
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no window id");
    if (session->switching[0] && strcmp(id, session->switching) == 0)
        session->activated = true;
    return sd_bus_reply_method_return(call, "");
}

const sd_bus_vtable OBJECT_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("List", "savav", "s", on_list, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Activated", "ss", "", on_activated, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// loadScript's reply: an id, -1 when KWin refuses the name, as it does
// only for the name of a script still loaded. The name was drawn at
// random for this request: no other script can hold it.
int on_loaded(sd_bus_message* reply, void* data, sd_bus_error*)
{
    int32_t id = -1;
    if (sd_bus_message_is_method_error(reply, nullptr) ||
        sd_bus_message_read_basic(reply, 'i', &id) <= 0 || id < 0)
        of(data)->load_refused = true;
    return 0;
}

bool listed_or_refused(const void* subject)
{
    const auto* session = static_cast<const KwinScriptSession*>(subject);
    return session->listed || session->load_refused;
}

bool activated(const void* subject)
{
    return static_cast<const KwinScriptSession*>(subject)->activated;
}

sd_bus_message* scripting_call(KwinScriptSession* session, const char* member)
{
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(session->bus->sd, &call, KWIN_NAME, "/Scripting",
                                       "org.kde.kwin.Scripting", member) < 0)
        return nullptr;
    return call;
}

// loadScript(path, name), and at once start(), without waiting between:
// should KWin not answer now, it still runs the script when it does, and
// the script then unloads itself (or finds its file gone and is dropped).
// A kova that ends between the two writes leaves a script loaded but not
// run: the next start, any client's, runs it, and with its file gone with
// kova, KWin drops it.
bool script_load(KwinScriptSession* session)
{
    sd_bus_message* load = scripting_call(session, "loadScript");
    sd_bus_message* start = scripting_call(session, "start");
    int64_t left = session->deadline_ms - monotonic_ms();
    bool sent = load && start && left > 0 &&
        sd_bus_message_append(load, "ss", session->file.path, session->script_name) >= 0 &&
        sd_bus_call_async(session->bus->sd, &session->load, load, on_loaded, session,
                          uint64_t(left) * 1000) >= 0 &&
        sd_bus_message_set_expect_reply(start, 0) >= 0 &&
        sd_bus_send(session->bus->sd, start, nullptr) >= 0;
    sd_bus_message_unref(load);
    sd_bus_message_unref(start);
    return sent;
}

// unloadScript(name), its answer awaited by the deadline: KWin handles its
// calls in order, so after the answer it runs the script no more, even
// if it read the file only now.
void script_unload(KwinScriptSession* session)
{
    sd_bus_message* unload = scripting_call(session, "unloadScript");
    if (unload && sd_bus_message_append(unload, "s", session->script_name) >= 0)
        sd_bus_message_unref(session_bus_call(session->bus, unload, session->deadline_ms));
    sd_bus_message_unref(unload);
}

}  // namespace

bool kwin_script_session_open(KwinScriptSession* session, BusPeer* peer, int64_t deadline_ms,
                              DesktopReport*)
{
    *session = {};
    session->bus = peer->bus;
    session->deadline_ms = deadline_ms;
    memcpy(session->kwin, peer->owner, strnlen(peer->owner, BUS_NAME_ROOM - 1));
    return true;
}

void kwin_script_session_close(KwinScriptSession* session)
{
    if (session->list_call) {
        // No switch: the script unloads itself on this answer.
        sd_bus_reply_method_return(session->list_call, "s", "");
        sd_bus_message_unref(session->list_call);
    }
    sd_bus_slot_unref(session->load);
    sd_bus_slot_unref(session->object);
    kwin_script_file_remove(&session->file);
    free(session->windows);
    entry_list_release(&session->list);
    explicit_bzero(session->secret, sizeof session->secret);
    *session = {};
}

bool kwin_script_entries_read(KwinScriptSession* session)
{
    // Tried once a request, whatever comes of it.
    if (session->tried)
        return session->list_ok;
    session->tried = true;
    const char* unique = nullptr;
    if (!session_bus_unique_name(session->bus, session->deadline_ms, &unique) ||
        !kwin_script_name_make(session->script_name) ||
        sd_bus_add_object_vtable(session->bus->sd, &session->object, KWIN_SCRIPT_PATH,
                                 KWIN_SCRIPT_INTERFACE, OBJECT_VTABLE, session) < 0)
        return false;
    if (!kwin_script_secret_make(session->secret))
        return false;
    size_t room = kwin_script_text_room();
    auto* text = static_cast<char*>(malloc(room));
    size_t length =
        text ? kwin_script_text(unique, session->script_name, session->secret, text, room) : 0;
    bool written = length > 0 && kwin_script_file_write(&session->file, text, length);
    if (text)
        explicit_bzero(text, room);
    free(text);
    if (!written)
        return false;
    if (!script_load(session)) {
        kwin_script_file_remove(&session->file);
        return false;
    }
    session_bus_wait_until(session->bus, session->deadline_ms - UNLOAD_WAIT_MS,
                           listed_or_refused, session);
    if (!session->listed && !session->load_refused) {
        session->given_up = true;
        script_unload(session);
    }
    // Read by now, or never to be: KWin is given no more time.
    kwin_script_file_remove(&session->file);
    return session->list_ok;
}

uint32_t kwin_script_switch_to(KwinScriptSession* session, uint32_t handle)
{
    if (!kwin_script_entries_read(session) || handle == 0 || handle > session->list.count ||
        !session->list_call)
        return 1;
    const KwinScriptWindow& window = session->windows[handle - 1];
    if (!kwin_window_id_valid(window.id))
        return 1;
    memcpy(session->switching, window.id, sizeof session->switching);
    int replied = sd_bus_reply_method_return(session->list_call, "s", window.id);
    sd_bus_message_unref(session->list_call);
    session->list_call = nullptr;
    if (replied < 0)
        return 1;
    bool active = session_bus_wait_until(session->bus, switch_deadline_ms(session->deadline_ms),
                                         activated, session);
    return active ? 0 : 1;
}
