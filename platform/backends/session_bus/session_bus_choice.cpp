// How the session chooses libkova-session-bus.so.
#include "platform/backends/backend_module.h"

// Only within a Wayland session: under X11 the X11 backend serves KWin's
// and GNOME Shell's windows alike, and faster. GNOME Shell serves kova on
// the bus alone, so in its session the Wayland registry, which offers no
// window list there, is not asked first.
extern const ModuleChoice SESSION_BUS_CHOICE;  // the module table's line
const ModuleChoice SESSION_BUS_CHOICE = {"libkova-session-bus.so",
                                         {{"WAYLAND_DISPLAY"}, {"DBUS_SESSION_BUS_ADDRESS"}},
                                         "GNOME"};
