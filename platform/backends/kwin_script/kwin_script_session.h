// One request of the KDE script route: an object exported on the request's
// session bus connection, and one KWin script that reports the
// Window List there and then activates the window the request names.
#pragma once

#include <cstdint>

#include "platform/backends/kwin_script/kwin_script_file.h"
#include "platform/backends/kwin_script/kwin_script_list.h"
#include "platform/backends/kwin_script/kwin_script_secret.h"
#include "platform/shared/dbus/session_bus.h"
#include "platform/shared/entries/entry_list.h"

typedef struct sd_bus_slot sd_bus_slot;

struct KwinScriptSession {
    SessionBus* bus;               // the request's, not the session's own
    int64_t deadline_ms;
    char kwin[BUS_NAME_ROOM];  // org.kde.KWin's owner: the one caller heard
    char script_name[KWIN_SCRIPT_NAME_ROOM];
    char secret[KWIN_SCRIPT_SECRET_ROOM];  // what the script's calls bring
    sd_bus_slot* object;       // the exported object
    sd_bus_slot* load;         // loadScript's pending reply
    KwinScriptFile file;
    bool tried;                // the script was asked for: once a request
    bool load_refused;         // KWin did not load the script
    bool given_up;             // no List in time: KWin was asked to unload it

    // The script's List call, held unanswered until the switch names a
    // window or the request ends.
    sd_bus_message* list_call;
    bool listed;               // List came (list_ok: and was read)
    bool list_ok;
    char switching[KWIN_WINDOW_ID_ROOM];  // the window asked for
    bool activated;            // the script said it is active

    KwinScriptWindow* windows;
    EntryList list;
};

// The route on the request's session bus, whose org.kde.KWin peer's owner
// owns, every wait ending by deadline_ms. The bus outlives the session:
// its owner closes it after kwin_script_session_close, sending what is
// queued. Always true: the script is loaded by the first call.
bool kwin_script_session_open(KwinScriptSession* session, BusPeer* peer, int64_t deadline_ms,
                              DesktopReport* report);

// Answers a List still held (no switch), closes the file if KWin never
// read it.
void kwin_script_session_close(KwinScriptSession* session);

// Loads the script once, and waits for its List: session->list then holds
// the Window List. false when KWin did not load or run it, or did not answer
// by the deadline; kova then asks KWin to unload the script, by the
// deadline, before its file is closed: what a later read of the file
// would find is not the script.
bool kwin_script_entries_read(KwinScriptSession* session);

// As WinSwitchToProgram: 0 once the script says KWin made the handle's
// window active. One switch a request: the script activates at most one
// window.
uint32_t kwin_script_switch_to(KwinScriptSession* session, uint32_t handle);
