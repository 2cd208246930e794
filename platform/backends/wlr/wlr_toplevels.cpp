// The manager's and the toplevel handles' listeners, which write what the
// compositor says into plain records, and the read of the Window List.
#include "platform/backends/wlr/wlr_toplevels.h"

#include <cstdlib>
#include <cstring>

#include <wayland-client.h>

#include "platform/shared/text/title_decode.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

static_assert(WLR_STATE_MAXIMIZED == 1u << ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED);
static_assert(WLR_STATE_MINIMIZED == 1u << ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED);
static_assert(WLR_STATE_ACTIVATED == 1u << ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED);
static_assert(WLR_STATE_FULLSCREEN == 1u << ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN);

namespace {

constexpr NameProperty NO_NAME = {NAME_ABSENT, nullptr, 0};

// Protocol strings are UTF-8 by rule; what is not is read as Latin-1.
void decode(const char* text, char (&into)[MAXNAMEL + 4])
{
    NameProperty name = {NAME_UTF8, reinterpret_cast<const uint8_t*>(text),
                         uint32_t(strnlen(text, MAXNAMEL + 4))};
    title_decode(name, NO_NAME, into);
}

void handle_title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title)
{
    decode(title, static_cast<WlrToplevel*>(data)->title);
}

// The Window List shows no application id.
void handle_app_id(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}

// Outputs are not bound, so none is ever named here.
void handle_output_enter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void handle_output_leave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}

void handle_state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states)
{
    static_cast<WlrToplevel*>(data)->states = wlr_state_bits(states->data, states->size);
}

void handle_done(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    static_cast<WlrToplevel*>(data)->done = true;
}

void handle_closed(void* data, zwlr_foreign_toplevel_handle_v1*)
{
    static_cast<WlrToplevel*>(data)->closed = true;
}

// A dialog is listed as any other toplevel.
void handle_parent(void*, zwlr_foreign_toplevel_handle_v1*,
                   zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener HANDLE_LISTENER = {
    .title = handle_title,
    .app_id = handle_app_id,
    .output_enter = handle_output_enter,
    .output_leave = handle_output_leave,
    .state = handle_state,
    .done = handle_done,
    .closed = handle_closed,
    .parent = handle_parent,
};

void manager_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                      zwlr_foreign_toplevel_handle_v1* handle)
{
    auto* session = static_cast<WlrSession*>(data);
    WlrToplevel* toplevel = announced_append(&session->toplevels);
    if (!toplevel) {
        // Past the list's cap (or without memory): destroyed at once, so
        // that its events are dropped unread.
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        return;
    }
    toplevel->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &HANDLE_LISTENER, toplevel);
}

// The compositor destroyed the manager; its handles stay valid, and the
// proxy is released with the rest at close.
void manager_finished(void*, zwlr_foreign_toplevel_manager_v1*) {}

const zwlr_foreign_toplevel_manager_v1_listener MANAGER_LISTENER = {
    .toplevel = manager_toplevel,
    .finished = manager_finished,
};

}  // namespace

void wlr_toplevels_listen(WlrSession* session)
{
    zwlr_foreign_toplevel_manager_v1_add_listener(session->manager, &MANAGER_LISTENER,
                                                  session);
}

// Round trip 3 of a request: the manager sends every toplevel with its
// details as it is bound. A window that maps meanwhile may owe its done
// (wlroots sends that when idle), so each handle's done is waited for.
const EntryList* wlr_entries(WlrSession* session)
{
    return announced_list_read(&session->toplevels, WLR_TOPLEVEL_KIND);
}

WlrToplevel* wlr_listed(WlrSession* session, uint32_t handle)
{
    return wlr_entries(session) ? announced_listed(&session->toplevels, handle) : nullptr;
}
