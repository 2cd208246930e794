// The KDE script route's operations over one KwinScriptSession per request.
#include "platform/backends/kwin_script/kwin_script_backend.h"

#include <cstdlib>

#include "platform/backends/kwin_script/kwin_script_session.h"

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

const EntryList* script_entries(void* state)
{
    return kwin_script_entries_read(of(state)) ? &of(state)->list : nullptr;
}

uint32_t script_switch(void* state, HSWITCH hswitch)
{
    return kwin_script_switch_to(of(state), hswitch);
}

}  // namespace

void* kwin_script_backend_open(SessionBus* bus, const char* kwin, int64_t deadline_ms)
{
    auto* session = static_cast<KwinScriptSession*>(malloc(sizeof(KwinScriptSession)));
    if (session)
        kwin_script_session_open(session, bus, kwin, deadline_ms);
    return session;
}

const DesktopBackend KWIN_SCRIPT_BACKEND = {
    nullptr, entry_list_count_op<script_entries>, entry_list_copy_op<script_entries>,
    entry_list_own_handle_op<script_entries>, script_switch, script_close,
};
