// The KDE script route's operations over one KwinScriptSession per request.
#include "platform/kwin_script/kwin_script_backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/kwin_script/kwin_script_session.h"
#include "platform/entries/entry_of_process.h"

namespace {

KwinScriptSession* of(void* state)
{
    return static_cast<KwinScriptSession*>(state);
}

void script_close(void* state)
{
    kwin_script_session_close(of(state));
    free(state);
}

uint32_t script_count(void* state)
{
    return kwin_script_entries_read(of(state)) ? of(state)->entry_count : 0;
}

uint32_t script_copy(void* state, SWENTRY* entries, uint32_t room)
{
    KwinScriptSession* session = of(state);
    if (!kwin_script_entries_read(session))
        return 0;
    uint32_t count = session->entry_count < room ? session->entry_count : room;
    memcpy(entries, session->entries, size_t(count) * sizeof(SWENTRY));
    return count;
}

// A window handle is one of this request's list; else the window of pid
// or of its nearest ancestor that has one (never process 1), the oldest
// window of that process first.
HSWITCH script_own_handle(void* state, HWND hwnd, PID pid)
{
    KwinScriptSession* session = of(state);
    if (!kwin_script_entries_read(session))
        return 0;
    if (hwnd != NULLHANDLE)
        return hwnd <= session->entry_count ? hwnd : 0;
    return entry_of_process_or_ancestor(session->entries, session->entry_count, pid);
}

uint32_t script_switch(void* state, HSWITCH hswitch)
{
    return kwin_script_switch_to(of(state), hswitch);
}

}  // namespace

void* kwin_script_backend_open(sd_bus* bus, const char* kwin, int64_t deadline_ms)
{
    auto* session = static_cast<KwinScriptSession*>(malloc(sizeof(KwinScriptSession)));
    // The open gives no result to check here, so a failed malloc is the one case that returns
    // nullptr. Trouble with the script shows later, when the entries are read or a switch is asked
    // for.
    if (session)
        kwin_script_session_open(session, bus, kwin, deadline_ms);
    return session;
}

const DesktopBackend KWIN_SCRIPT_BACKEND = {
    nullptr, script_count, script_copy, script_own_handle, script_switch, script_close,
};
