// What kova-list says when no backend can be asked: the session names no
// desktop, or the module of the one it names did not load.
#pragma once

#include "platform/interface/desktop_report.h"

extern const StepText SESSION_NO_VARIABLES;
extern const StepText SESSION_NO_MODULE;  // {detail}: the module's file
