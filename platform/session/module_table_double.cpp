// The tests' module table: the scripted desktop serves every session, and
// DISPLAY is the one variable that names a desktop.
#include "platform/backends/double/switch_list_double.h"
#include "platform/interface/desktop_session.h"
#include "platform/session/module_table.h"

const DesktopBackend* desktop_backend_next(uint32_t* next, DesktopReport*)
{
    return (*next)++ == 0 ? &DOUBLE_BACKEND : nullptr;
}

const char* desktop_session_variable(uint32_t i)
{
    return i == 0 ? "DISPLAY" : nullptr;
}
