// What kova-list says of the X11 routes, and why an X server does not
// serve the session.
#pragma once

#include "platform/interface/desktop_report.h"

extern const RouteText X11_ROUTE;  // an X server whose list was not read
extern const RouteText X11_EWMH_ROUTE;
extern const RouteText X11_ICCCM_ROUTE;
extern const RouteText X11_BARE_ROUTE;

extern const StepText X11_UNREACHABLE;
extern const StepText X11_REFUSED;  // {error}: the server's reason
extern const StepText X11_AUTHORITY_STALLED;
