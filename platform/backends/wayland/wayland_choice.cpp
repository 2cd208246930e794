// How the session chooses libkova-wayland.so.
#include "platform/backends/backend_module.h"

// Any Wayland compositor: its registry tells which window list it offers.
extern const ModuleChoice WAYLAND_CHOICE;  // the module table's line
const ModuleChoice WAYLAND_CHOICE = {"libkova-wayland.so", {{"WAYLAND_DISPLAY"}}, nullptr};
