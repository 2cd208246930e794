// The scripted desktop behind the unit tests. Single-threaded, as they are.
#include "platform/double/switch_list_double.h"

#include <cstring>

namespace {

// The calls below take their answers from script and log themselves in record, both shared by the
// whole file. A test therefore starts with double_reset, adjusts script through double_script,
// runs the code under test and then reads double_record.
DoubleScript script;
DoubleRecord record;
TIB tib;
PIB pib;

void note(DoubleCallKind kind, uint32_t argument)
{
    // Calls past DOUBLE_MAX_CALLS are counted but not stored, so call_count can exceed the number
    // of valid entries in calls.
    if (record.call_count < DOUBLE_MAX_CALLS)
        record.calls[record.call_count] = {kind, argument};
    record.call_count++;
}

// A jumpable entry whose title matches anything, written where the copy
// leaves bytes unfilled: a scan that reads them there will find it.
void poison(unsigned char* slot)
{
    SWENTRY stale{};
    stale.hswitch = 0xDEAD;
    stale.swctl.fbJump = SWL_JUMPABLE;
    memset(stale.swctl.szSwtitle, 'A', MAXNAMEL);
    memcpy(slot, &stale, sizeof stale);
}

}  // namespace

void double_reset(const DoubleEntry* entries, uint32_t count)
{
    script = {};
    record = {};
    for (uint32_t i = 0; i < count && i < DOUBLE_MAX_ENTRIES; i++)
        script.entries[i] = entries[i];
    script.entry_count = count;
    // Copies deliver all entries by default; lowering filled_count afterwards makes a copy return
    // fewer than the size query announced.
    script.filled_count = count;
    script.own_pid = 4242;
    script.own_handle = 0x4242;
}

DoubleScript& double_script()
{
    return script;
}

const DoubleRecord& double_record()
{
    return record;
}

uint32_t WinQuerySwitchList(HAB, SWBLOCK* pswblk, uint32_t usDataLength)
{
    // The size query answers entry_count and ignores filled_count, which is how the two calls can
    // disagree.
    if (!pswblk || usDataLength == 0) {
        note(CALL_SIZE, 0);
        return script.entry_count;
    }
    note(CALL_COPY, usDataLength);
    if (usDataLength < SWBLOCK_HEADER_SIZE)
        return 0;
    auto* bytes = reinterpret_cast<unsigned char*>(pswblk);
    uint32_t room = (usDataLength - SWBLOCK_HEADER_SIZE) / SWENTRY_SIZE;
    uint32_t filled = script.filled_count;
    if (filled > script.entry_count)
        filled = script.entry_count;
    if (filled > room)
        filled = room;
    // Walks the whole room, not just the filled part: with room 5, entry_count 3 and filled_count
    // 2, slots 0 and 1 get entries, slots 2 to 4 are poisoned, and 2 is returned.
    for (uint32_t i = 0; i < room; i++) {
        unsigned char* slot = bytes + SWBLOCK_HEADER_SIZE + i * SWENTRY_SIZE;
        if (i >= filled) {
            poison(slot);
            continue;
        }
        SWENTRY entry{};
        entry.hswitch = script.entries[i].hswitch;
        entry.swctl.hwnd = script.entries[i].hswitch;
        entry.swctl.fbJump = script.entries[i].fbJump;
        // Unterminated when the title fills the field: the core must cope.
        const char* title = script.entries[i].title;
        memcpy(entry.swctl.szSwtitle, title,
               strnlen(title, sizeof entry.swctl.szSwtitle));
        memcpy(slot, &entry, sizeof entry);
    }
    memcpy(bytes, &filled, sizeof filled);
    return filled;
}

HSWITCH WinQuerySwitchHandle(HWND, PID pid)
{
    note(CALL_QUERY_HANDLE, pid);
    return pid == script.own_pid ? script.own_handle : 0;
}

uint32_t WinSwitchToProgram(HSWITCH hswitch)
{
    // Logged before the scripted result is returned, so failed switches are recorded too.
    note(CALL_SWITCH, hswitch);
    return script.switch_result;
}

uint32_t DosGetInfoBlocks(TIB** pptib, PIB** pppib)
{
    note(CALL_INFO_BLOCKS, 0);
    tib.tib_ordinal = 1;
    // Set on each call, so a changed own_pid shows up at the next one.
    pib.pib_ulpid = script.own_pid;
    *pptib = &tib;
    *pppib = &pib;
    return 0;
}
