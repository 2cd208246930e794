// What kova-list says of the KWin script route: its name, and after the
// request, whether a .desktop file grants kova-list KWin's window
// management, the faster route.
#pragma once

#include "platform/interface/desktop_report.h"

extern const RouteText KWIN_SCRIPT_ROUTE;
extern const StepText KWIN_UNGRANTED;      // no .desktop file names kova-list
extern const StepText KWIN_GRANT_REFUSED;  // one does, and KWin did not grant it
