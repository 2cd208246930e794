// The tests' module table: the scripted desktop serves every session, and
// DISPLAY is the one variable that names a desktop.
#include "platform/backends/double/switch_list_double.h"
#include "platform/interface/desktop_session.h"
#include "platform/session/module_table.h"

uint32_t desktop_backends_for_session(const DesktopBackend** backends, uint32_t room,
                                      DesktopReport*)
{
    if (room == 0)
        return 0;
    backends[0] = &DOUBLE_BACKEND;
    return 1;
}

const char* desktop_session_variable(uint32_t i)
{
    return i == 0 ? "DISPLAY" : nullptr;
}
