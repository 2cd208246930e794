// libkova-x11.so: the X11 backend as a module of its own, loaded only
// when a session names an X display (module_table.cpp).
#include "platform/backends/backend_module.h"
#include "platform/backends/x11/x11_backend.h"

const DesktopBackend* kova_backend()
{
    return &X11_BACKEND;
}
