// GNOME Shell's word on kova's extension, asked as `gnome-extensions info`
// asks it (org.gnome.Shell.Extensions.GetExtensionInfo on the shell's own
// object), for a request that diagnoses why the extension did not list.
#pragma once

#include <cstdint>

#include "platform/interface/desktop_report.h"

struct SessionBus;

// The extension's state, as the shell's ExtensionState numbers it (the
// same in the 43-44 and the 45 and later API), made a step of report, with
// its folder (detail), the shell's error for it, and the shell's
// ShellVersion. An extension the shell does not know, or a shell that does
// not say, is GNOME_EXTENSION_UNKNOWN; an enabled one that did not
// list is GNOME_EXTENSION_SILENT. Two calls to shell (its unique
// name), each bounded by deadline_ms.
void gnome_extension_state_read(SessionBus* bus, const char* shell, int64_t deadline_ms,
                                DesktopReport* report);
