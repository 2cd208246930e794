// What kova-list says of GNOME Shell's route, and GNOME Shell's word on
// kova's extension when it does not list.
#pragma once

#include "platform/interface/desktop_report.h"

extern const RouteText GNOME_ROUTE;

// The extension's states, asked only on diagnosis.
extern const StepText GNOME_EXTENSION_UNKNOWN;  // not among the shell's extensions
extern const StepText GNOME_EXTENSION_DISABLED;
extern const StepText GNOME_EXTENSION_OUT_OF_DATE;  // made for other releases of the shell
extern const StepText GNOME_EXTENSION_ERROR;        // {error}: the shell's message
extern const StepText GNOME_EXTENSION_SILENT;       // enabled, and yet it did not list
