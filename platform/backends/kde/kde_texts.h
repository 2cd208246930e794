// What kova-list says of KDE Plasma's window management route.
#pragma once

#include "platform/interface/desktop_report.h"

extern const RouteText KDE_ROUTE;
