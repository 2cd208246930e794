// How the session chooses libkova-sway.so.
#include "platform/backends/backend_module.h"

// sway's IPC socket, within a Wayland session. sway also serves X clients
// through Xwayland, whose X server knows only those windows, so sway comes
// before X11 in the module table.
extern const ModuleChoice SWAY_CHOICE;  // the module table's line
const ModuleChoice SWAY_CHOICE = {"libkova-sway.so",
                                   {{"WAYLAND_DISPLAY"}, {"SWAYSOCK", "I3SOCK"}},
                                   nullptr};
