// Which desktop backends may serve this process, in the order they are
// tried for each request. Each backend's open decides from the session's
// own variables whether the session is its desktop.
#include "platform/desktop_backend.h"
#include "platform/dbus/session_bus_backend.h"
#include "platform/sway/sway_backend.h"
#include "platform/wayland/wayland_backend.h"
#include "platform/x11/x11_backend.h"

namespace {

// most specific first: a sway session also serves X clients through
// Xwayland, whose X server knows only those windows.
const DesktopBackend* const BACKENDS[] = {
    &SWAY_BACKEND,
    &WAYLAND_BACKEND,  // wlroots' foreign toplevels, else KWin's windows
    // KWin's scripting, which serves what its window management is not
    // offered to, else GNOME Shell's extension
    &SESSION_BUS_BACKEND,
    &X11_BACKEND,
};

}  // namespace

uint32_t desktop_backends_for_session(const DesktopBackend** backends,
                                      uint32_t room)
{
    uint32_t count = 0;
    for (const DesktopBackend* backend : BACKENDS)
        if (count < room)
            backends[count++] = backend;
    return count;
}
