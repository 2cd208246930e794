// What kova-list says of sway's IPC route, and when it does not serve.
#pragma once

#include "platform/interface/desktop_report.h"

extern const RouteText SWAY_ROUTE;
extern const StepText SWAY_UNREACHABLE;
