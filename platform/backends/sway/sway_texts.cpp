// sway's route in kova-list's words.
#include "platform/backends/sway/sway_texts.h"

// SWAYSOCK stands before I3SOCK here and in both places where the text below names them; a change
// to one belongs in all.
const RouteText SWAY_ROUTE = {"sway IPC", {"SWAYSOCK", "I3SOCK"}, true, nullptr};

const StepText SWAY_UNREACHABLE = {
    "kova-list: nothing takes a connection at sway's IPC socket (SWAYSOCK, or I3SOCK)\n"
    "  {SWAYSOCK|I3SOCK}\n"
    "and no other route serves the session.\n"
    "  The variable may be left from a sway that has ended: check it, or unset it.\n",
    false,
};
