// libkova-sway.so: sway's IPC backend as a module of its own, loaded only
// when a Wayland session names sway's socket (module_table.cpp).
#include "platform/backends/backend_module.h"
#include "platform/backends/sway/sway_backend.h"

const DesktopBackend* kova_backend()
{
    return &SWAY_BACKEND;
}
