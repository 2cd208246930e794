// libkova-sway.so: sway's IPC backend as a module of its own, loaded only
// when a Wayland session names sway's socket (desktop_backend_choice.cpp).
#include "platform/desktop_backend_module.h"
#include "platform/sway/sway_backend.h"

const DesktopBackend* kova_backend()
{
    return &SWAY_BACKEND;
}
