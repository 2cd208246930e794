// What kova-list says of wlroots' foreign-toplevel route.
#pragma once

#include "platform/interface/desktop_report.h"

// Its toplevels name no process.
extern const RouteText WLR_ROUTE;
