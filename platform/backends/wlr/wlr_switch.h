// The switch on a wlroots desktop: as a task bar asks its compositor.
#pragma once

#include "platform/backends/wlr/wlr_session.h"

// As WinSwitchToProgram: 0 once the handle's toplevel says it is activated.
uint32_t wlr_switch_to(WlrSession* session, HSWITCH hswitch);
