// How the session chooses libkova-x11.so.
#include "platform/backends/backend_module.h"

// An X server: any EWMH window manager, an ICCCM one, or none.
extern const ModuleChoice X11_CHOICE;  // the module table's line
const ModuleChoice X11_CHOICE = {"libkova-x11.so", {{"DISPLAY"}}, nullptr};
