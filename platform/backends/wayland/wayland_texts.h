// Why a Wayland compositor does not serve the session, in kova-list's
// words.
#pragma once

#include "platform/interface/desktop_report.h"

extern const StepText WAYLAND_UNREACHABLE;
extern const StepText WAYLAND_NO_WINDOW_LIST;
