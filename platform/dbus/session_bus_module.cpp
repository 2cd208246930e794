// libkova-session-bus.so: the session bus backend (KWin's scripting,
// GNOME Shell's extension) as a module of its own, with libsystemd, loaded
// only when a Wayland session names a session bus
// (desktop_backend_choice.cpp).
#include "platform/desktop_backend_module.h"
#include "platform/dbus/session_bus_backend.h"

const DesktopBackend* kova_backend()
{
    return &SESSION_BUS_BACKEND;
}
