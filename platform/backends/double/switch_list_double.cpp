// The scripted desktop behind the unit tests: a desktop backend like the
// others, chosen for every request. Single-threaded, as the tests are.
#include "platform/backends/double/switch_list_double.h"

#include <cstring>

#include "platform/backends/desktop_backend.h"

namespace {

DoubleScript script;
DoubleRecord record;
TIB tib;
PIB pib;

// Calls past DOUBLE_MAX_CALLS are counted in dropped_calls, so that
// call_count never indexes past calls.
void note(DoubleCallKind kind, uint32_t argument)
{
    if (record.call_count < DOUBLE_MAX_CALLS)
        record.calls[record.call_count++] = {kind, argument};
    else
        record.dropped_calls++;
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
    if (count > DOUBLE_MAX_ENTRIES)
        count = DOUBLE_MAX_ENTRIES;
    for (uint32_t i = 0; i < count; i++)
        script.entries[i] = entries[i];
    script.entry_count = count;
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

namespace {

void* double_open(int64_t, DesktopReport* report)
{
    record.sessions_opened++;
    if (script.unreachable)
        return nullptr;
    report->route = script.route;
    return &script;
}

void double_close(void*)
{
    record.sessions_closed++;
}

uint32_t double_count(void*)
{
    note(CALL_SIZE, 0);
    return script.list_fails ? DESKTOP_LIST_FAILED : script.entry_count;
}

uint32_t double_copy(void*, unsigned char* bytes, uint32_t room)
{
    note(CALL_COPY, SWBLOCK_HEADER_SIZE + room * SWENTRY_SIZE);
    uint32_t filled = script.filled_count;
    if (filled > script.entry_count)
        filled = script.entry_count;
    if (filled > DOUBLE_MAX_ENTRIES)
        filled = DOUBLE_MAX_ENTRIES;
    if (filled > room)
        filled = room;
    for (uint32_t i = 0; i < room; i++) {
        unsigned char* slot = bytes + size_t(i) * SWENTRY_SIZE;
        if (i >= filled) {
            poison(slot);
            continue;
        }
        SWENTRY entry{};
        entry.hswitch = script.entries[i].hswitch;
        entry.swctl.hwnd = script.entries[i].hswitch;
        entry.swctl.fbJump = script.entries[i].fbJump;
        entry.swctl.uchVisibility = script.entries[i].uchVisibility;
        // Unterminated when the title fills the field: the core must cope.
        const char* title = script.entries[i].title;
        memcpy(entry.swctl.szSwtitle, title,
               strnlen(title, sizeof entry.swctl.szSwtitle));
        memcpy(slot, &entry, sizeof entry);
    }
    return filled;
}

HSWITCH double_own_handle(void*, HWND, PID pid)
{
    note(CALL_QUERY_HANDLE, pid);
    return pid == script.own_pid ? script.own_handle : 0;
}

uint32_t double_switch_to(void*, HSWITCH hswitch)
{
    note(CALL_SWITCH, hswitch);
    return script.switch_result;
}

}  // namespace

const DesktopBackend DOUBLE_BACKEND = {
    double_open, {double_count, double_copy, double_own_handle, double_switch_to, double_close},
};

uint32_t DosGetInfoBlocks(TIB** pptib, PIB** pppib)
{
    note(CALL_INFO_BLOCKS, 0);
    tib.tib_ordinal = 1;
    pib.pib_ulpid = script.own_pid;
    *pptib = &tib;
    *pppib = &pib;
    return 0;
}
