// The own window by process ancestry, for the backends whose desktops
// name each window's process.
#include "platform/shared/entries/entry_of_process.h"

#include "platform/shared/linux/parent_process.h"

HSWITCH entry_of_process_or_ancestor(const SWENTRY* entries, uint32_t count, PID pid)
{
    uint32_t chain[ANCESTRY_MAX];
    uint32_t length = process_ancestry(pid, chain, ANCESTRY_MAX);
    for (uint32_t depth = 0; depth < length; depth++)
        for (uint32_t i = 0; i < count; i++)
            if (entries[i].swctl.idProcess == chain[depth])
                return entries[i].hswitch;
    return 0;
}
