// The session's own reasons, in kova-list's words: each says what is
// missing and then, indented, what the user can do.
#include "platform/session/session_texts.h"

const StepText SESSION_NO_VARIABLES = {
    "kova-list: no desktop serves this session: neither DISPLAY nor WAYLAND_DISPLAY\n"
    "is set, and kova asks only the desktop that the session's variables name.\n"
    "  Run kova in a terminal of your desktop, or set the variable that names it\n"
    "  (DISPLAY=:0 for the first local X server, say).\n",
    false,
};

const StepText SESSION_NO_MODULE = {
    "kova-list: kova's module {detail} for this session's desktop did not load:\n"
    "it is missing beside kova's library, or a library it needs is.\n"
    "  Install kova again (or build it again).\n",
    false,
};
