// libkova-wayland.so: the Wayland backend (wlroots' foreign toplevels,
// KWin's window management) as a module of its own, loaded only when a
// session names a Wayland display (desktop_backend_choice.cpp).
#include "platform/desktop_backend_module.h"
#include "platform/wayland/wayland_backend.h"

const DesktopBackend* kova_backend()
{
    return &WAYLAND_BACKEND;
}
