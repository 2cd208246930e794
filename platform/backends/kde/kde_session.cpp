// KWin's window management on the request's connection: the binding, the
// listeners that write what KWin says into plain records, the bounded
// waits, and the switch.
#include "platform/backends/kde/kde_session.h"

#include <cstdlib>
#include <cstring>

#include <wayland-client.h>

#include "plasma-window-management-client-protocol.h"
#include "platform/shared/text/title_decode.h"
#include "platform/shared/wayland/wayland_registry.h"
#include "platform/shared/wayland/wayland_wait.h"

static_assert(KDE_STATE_ACTIVE == ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE);
static_assert(KDE_STATE_MINIMIZED == ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED);
static_assert(KDE_STATE_SKIP_TASKBAR == ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_SKIPTASKBAR);
static_assert(KDE_STATE_SKIP_SWITCHER ==
              ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_SKIPSWITCHER);

namespace {

// The newest version whose events the listeners know.
constexpr uint32_t MANAGEMENT_VERSION = 16;
// From this version KWin announces windows by uuid, and get_window_by_uuid
// asks for them (12 has the request, 13 the event).
constexpr uint32_t UUID_VERSION = 13;

constexpr NameProperty NO_NAME = {NAME_ABSENT, nullptr, 0};


// ---- a window's events ----

KdeWindow* of(void* data)
{
    return static_cast<KdeWindow*>(data);
}

// Protocol strings are UTF-8 by rule; what is not is read as Latin-1.
void window_title(void* data, org_kde_plasma_window*, const char* title)
{
    NameProperty name = {NAME_UTF8, reinterpret_cast<const uint8_t*>(title),
                         uint32_t(strnlen(title, MAXNAMEL + 4))};
    title_decode(name, NO_NAME, of(data)->title);
}

void window_state(void* data, org_kde_plasma_window*, uint32_t flags)
{
    of(data)->states = flags;
}

void window_pid(void* data, org_kde_plasma_window*, uint32_t pid)
{
    of(data)->pid = pid;
}

void window_unmapped(void* data, org_kde_plasma_window*)
{
    of(data)->unmapped = true;
}

void window_initial_state(void* data, org_kde_plasma_window*)
{
    of(data)->initial = true;
}

// What the Window List does not show.
void window_text(void*, org_kde_plasma_window*, const char*) {}
void window_number(void*, org_kde_plasma_window*, int32_t) {}
void window_none(void*, org_kde_plasma_window*) {}
void window_parent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
void window_geometry(void*, org_kde_plasma_window*, int32_t, int32_t, uint32_t,
                     uint32_t) {}
void window_menu(void*, org_kde_plasma_window*, const char*, const char*) {}

// Every event of the protocol XML that the build found has a handler, those
// newer than MANAGEMENT_VERSION too: KWin sends none of them at the version
// bound, but libwayland would call a null entry of an event that came.
const org_kde_plasma_window_listener WINDOW_LISTENER = {
    .title_changed = window_title,
    .app_id_changed = window_text,
    .state_changed = window_state,
    .virtual_desktop_changed = window_number,
    .themed_icon_name_changed = window_text,
    .unmapped = window_unmapped,
    .initial_state = window_initial_state,
    .parent_window = window_parent,
    .geometry = window_geometry,
    .icon_changed = window_none,
    .pid_changed = window_pid,
    .virtual_desktop_entered = window_text,
    .virtual_desktop_left = window_text,
    .application_menu = window_menu,
    .activity_entered = window_text,
    .activity_left = window_text,
    .resource_name_changed = window_text,
#ifdef ORG_KDE_PLASMA_WINDOW_CLIENT_GEOMETRY_SINCE_VERSION
    .client_geometry = window_geometry,
#endif
#ifdef ORG_KDE_PLASMA_WINDOW_MAPPED_SINCE_VERSION
    .mapped = window_none,
#endif
};

// ---- the management's events ----

// Asks for the window as it is announced, so that its details come in the
// same round trip as the announcements.
void announced(KdeSession* session, uint32_t id, const char* uuid)
{
    size_t uuid_length = uuid ? strlen(uuid) : 0;
    if (uuid_length >= KDE_UUID_ROOM) {
        session->windows.out_of_memory = true;
        return;
    }
    // Past the list's cap a window is not asked for: nothing of it is
    // made or kept.
    KdeWindow* window = announced_append(&session->windows);
    if (!window)
        return;
    window->internal_id = id;
    if (uuid) {
        memcpy(window->uuid, uuid, uuid_length + 1);
        window->window =
            org_kde_plasma_window_management_get_window_by_uuid(session->management, uuid);
    } else {
        window->window = org_kde_plasma_window_management_get_window(session->management, id);
    }
    if (window->window)
        org_kde_plasma_window_add_listener(window->window, &WINDOW_LISTENER, window);
    else
        window->unmapped = true;
}

void management_window(void* data, org_kde_plasma_window_management*, uint32_t id)
{
    auto* session = static_cast<KdeSession*>(data);
    // From UUID_VERSION on each window comes with its uuid as well.
    if (session->management_version < UUID_VERSION)
        announced(session, id, nullptr);
}

void management_window_with_uuid(void* data, org_kde_plasma_window_management*,
                                 uint32_t id, const char* uuid)
{
    announced(static_cast<KdeSession*>(data), id, uuid);
}

// The stacking order is not the Window List's order; the desktop shown is
// not a window.
void management_show_desktop(void*, org_kde_plasma_window_management*, uint32_t) {}
void management_stacking(void*, org_kde_plasma_window_management*, wl_array*) {}
void management_stacking_uuid(void*, org_kde_plasma_window_management*, const char*) {}
#ifdef ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STACKING_ORDER_CHANGED_2_SINCE_VERSION
void management_stacking_2(void*, org_kde_plasma_window_management*) {}
#endif

const org_kde_plasma_window_management_listener MANAGEMENT_LISTENER = {
    .show_desktop_changed = management_show_desktop,
    .window = management_window,
    .stacking_order_changed = management_stacking,
    .stacking_order_uuid_changed = management_stacking_uuid,
    .window_with_uuid = management_window_with_uuid,
#ifdef ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STACKING_ORDER_CHANGED_2_SINCE_VERSION
    .stacking_order_changed_2 = management_stacking_2,
#endif
};

}  // namespace

bool kde_session_open(KdeSession* session, WaylandConnection* connection, int64_t deadline_ms,
                      DesktopReport*)
{
    *session = {};
    // The management announces every window on its bind; the entries'
    // round trip collects them.
    session->management = static_cast<org_kde_plasma_window_management*>(wayland_bind(
        *connection, wayland_offered(*connection, &org_kde_plasma_window_management_interface),
        &org_kde_plasma_window_management_interface, MANAGEMENT_VERSION,
        &session->management_version));
    if (!session->management)
        return false;
    session->windows.display = connection->display;
    session->windows.deadline_ms = deadline_ms;
    org_kde_plasma_window_management_add_listener(session->management,
                                                  &MANAGEMENT_LISTENER, session);
    return true;
}

void kde_session_close(KdeSession* session)
{
    // KWin drops every object of a connection as it closes, so the proxies
    // are only released here, with no destroy request sent for each.
    announced_list_release(&session->windows, &KdeWindow::window);
    if (session->management)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(session->management));
    *session = {};
}

// The bind's announcements, each answered at once with a request for the
// window; KWin sends a window's details as it is asked, ending with
// initial_state, so a second round trip usually holds them all.
const EntryList* kde_entries(KdeSession* session)
{
    return announced_list_read(&session->windows, KDE_WINDOW_KIND);
}

KdeWindow* kde_listed(KdeSession* session, uint32_t handle)
{
    return kde_entries(session) ? announced_listed(&session->windows, handle) : nullptr;
}

uint32_t kde_switch_to(KdeSession* session, uint32_t handle)
{
    uint32_t answer;
    KdeWindow* window = announced_switch_target(&session->windows, KDE_WINDOW_KIND, handle, &answer);
    if (!window)
        return answer;
    // Active and not minimized: KWin switches to the window's desktop and
    // shows it, as its task bar does.
    org_kde_plasma_window_set_state(window->window,
                                    ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE |
                                        ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED,
                                    ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE);
    return announced_switch_wait(&session->windows, KDE_WINDOW_KIND, window);
}
