// The Window List from the announced toplevels: order, handles, visibility.
#include "platform/wlr/wlr_toplevel_list.h"

#include <cstring>

uint32_t wlr_state_bits(const void* data, size_t size)
{
    uint32_t bits = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // A null array yields no bits. The values 1 and 2 in eight bytes give 0b110, minimized and
    // activated.
    for (size_t at = 0; bytes && at + sizeof(uint32_t) <= size; at += sizeof(uint32_t)) {
        uint32_t state;
        memcpy(&state, bytes + at, sizeof state);
        if (state < 32)
            bits |= 1u << state;
    }
    return bits;
}

uint32_t wlr_list_build(WlrToplevel* const* announced, uint32_t count,
                        WlrToplevel** listed, SWENTRY* entries)
{
    uint32_t filled = 0;
    // Backwards without unsigned wraparound: a count of 3 visits 2, 1, 0, and a count of 0 visits
    // nothing.
    for (uint32_t i = count; i-- > 0;) {
        WlrToplevel* toplevel = announced[i];
        if (toplevel->closed || !toplevel->done)
            continue;
        SWENTRY entry{};
        // Numbered by filled, not i, so skipped toplevels leave no gap and 0 stays free for
        // "none". With announced[1] of three closed, announced[2] gets handle 1 and announced[0]
        // gets handle 2.
        entry.hswitch = filled + 1;
        entry.swctl.hwnd = filled + 1;
        entry.swctl.fbJump = SWL_JUMPABLE;
        entry.swctl.uchVisibility =
            toplevel->states & WLR_STATE_MINIMIZED ? SWL_INVISIBLE : SWL_VISIBLE;
        memcpy(entry.swctl.szSwtitle, toplevel->title, sizeof entry.swctl.szSwtitle);
        listed[filled] = toplevel;
        entries[filled] = entry;
        filled++;
    }
    return filled;
}
