// The request's Window List and the calls answered from it.
#include "platform/shared/entries/entry_list.h"

#include <cstdlib>
#include <cstring>

#include "platform/shared/entries/entry_of_process.h"

bool entry_list_make(EntryList* list, uint32_t room)
{
    entry_list_release(list);
    list->entries = static_cast<SWENTRY*>(calloc(size_t(room) + 1, sizeof(SWENTRY)));
    return list->entries != nullptr;
}

void entry_list_release(EntryList* list)
{
    free(list->entries);
    *list = {};
}

uint32_t entry_list_count(const EntryList* list)
{
    return list ? list->count : DESKTOP_LIST_FAILED;
}

uint32_t entry_list_copy(const EntryList* list, unsigned char* entries, uint32_t room)
{
    if (!list)
        return 0;
    uint32_t count = list->count < room ? list->count : room;
    memcpy(entries, list->entries, size_t(count) * SWENTRY_SIZE);
    return count;
}

HSWITCH entry_list_own_handle(const EntryList* list, HWND hwnd, PID pid)
{
    if (!list)
        return 0;
    if (hwnd == NULLHANDLE)
        return entry_of_process_or_ancestor(list->entries, list->count, pid);
    for (uint32_t i = 0; i < list->count; i++)
        if (list->entries[i].swctl.hwnd == hwnd)
            return list->entries[i].hswitch;
    return 0;
}
