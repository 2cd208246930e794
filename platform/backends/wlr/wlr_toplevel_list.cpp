// A toplevel's state bits, and how its record is listed.
#include "platform/backends/wlr/wlr_toplevel_list.h"

#include <cstring>

#include "platform/shared/entries/window_kind.h"

uint32_t wlr_state_bits(const void* data, size_t size)
{
    uint32_t bits = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t at = 0; bytes && at + sizeof(uint32_t) <= size; at += sizeof(uint32_t)) {
        uint32_t state;
        memcpy(&state, bytes + at, sizeof state);
        if (state < 32)
            bits |= 1u << state;
    }
    return bits;
}

namespace {

void entry_of(const WlrToplevel& toplevel, SWCNTRL* control)
{
    // The protocol names no kind and no skipping: every toplevel is a
    // normal window.
    control->fbJump = window_kind_jump(KIND_NORMAL, false);
    control->uchVisibility = toplevel.states & WLR_STATE_MINIMIZED ? SWL_INVISIBLE : SWL_VISIBLE;
    memcpy(control->szSwtitle, toplevel.title, sizeof control->szSwtitle);
}

}  // namespace

const AnnouncedKind<WlrToplevel> WLR_TOPLEVEL_KIND = {
    &WlrToplevel::done, &WlrToplevel::closed, &WlrToplevel::states, WLR_STATE_ACTIVATED,
    entry_of,
};
