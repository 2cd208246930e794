// Which desktop backend serves this process: chosen from the session's
// variables, afresh for each request.
#include <cstdlib>

#include "platform/desktop_backend.h"
#include "platform/x11/x11_backend.h"

const DesktopBackend* desktop_backend_choose()
{
    const char* display = getenv("DISPLAY");
    if (display && *display)
        return &X11_BACKEND;
    return nullptr;
}
