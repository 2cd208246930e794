// Copying the Window List, and the first jumpable entry that matches.
#include "core/window_list.h"

#include <cstdlib>
#include <cstring>

#include "core/upper_case.h"
#include "match/wildcard_match.h"

namespace {

const char ONE_CHAR_WILDCARD[] = "?";
const char MANY_CHAR_WILDCARD[] = "*";

}  // namespace

unsigned char* window_list_copy(uint32_t* count)
{
    *count = 0;
    uint32_t listed = WinQuerySwitchList(NULLHANDLE, nullptr, 0);
    if (listed > (UINT32_MAX - SWBLOCK_HEADER_SIZE) / SWENTRY_SIZE)
        return nullptr;
    uint32_t size = SWBLOCK_HEADER_SIZE + listed * SWENTRY_SIZE;
    auto* block = static_cast<unsigned char*>(malloc(size));
    if (!block)
        return nullptr;
    // The list may have shrunk since it was sized: only the entries the copy
    // filled are entries.
    uint32_t filled = WinQuerySwitchList(NULLHANDLE, reinterpret_cast<SWBLOCK*>(block), size);
    *count = filled < listed ? filled : listed;
    return block;
}

SWENTRY window_list_entry(const unsigned char* block, uint32_t i)
{
    SWENTRY entry;
    memcpy(&entry, block + SWBLOCK_HEADER_SIZE + size_t(i) * SWENTRY_SIZE, sizeof entry);
    return entry;
}

uint32_t first_match(const unsigned char* block, uint32_t count, const char* pattern,
                     uint32_t pattern_length)
{
    return first_match_from(block, 0, count, pattern, pattern_length);
}

uint32_t first_match_from(const unsigned char* block, uint32_t from, uint32_t count,
                          const char* pattern, uint32_t pattern_length)
{
    char title[MAXNAMEL + 1] = {};
    for (uint32_t i = from; i < count; i++) {
        SWENTRY entry = window_list_entry(block, i);
        if (!(entry.swctl.fbJump & SWL_JUMPABLE))
            continue;
        // A backend bug must not let a title run past the buffer.
        entry.swctl.szSwtitle[MAXNAMEL] = '\0';
        uint32_t title_length = uint32_t(strlen(entry.swctl.szSwtitle));
        memcpy(title, entry.swctl.szSwtitle, title_length + 1);
        upper_case_in_place(title, title_length);
        if (wildcard_match(pattern, pattern_length, title, title_length, ONE_CHAR_WILDCARD,
                           MANY_CHAR_WILDCARD) == 0)
            return i;
    }
    return NO_ENTRY;
}

bool window_list_search(const char* pattern, uint32_t pattern_length, SWENTRY* found)
{
    uint32_t room = SEARCH_FIRST_PART;
    uint32_t searched = 0;
    unsigned char* block = nullptr;
    for (;;) {
        uint32_t size = SWBLOCK_HEADER_SIZE + room * SWENTRY_SIZE;
        auto* larger = static_cast<unsigned char*>(realloc(block, size));
        if (!larger)
            break;
        block = larger;
        uint32_t filled = WinQuerySwitchList(NULLHANDLE, reinterpret_cast<SWBLOCK*>(block), size);
        if (filled > room)
            filled = room;
        // A list that shrank under the copy gives fewer entries than were
        // searched: none of them is searched again.
        uint32_t matched = filled > searched
            ? first_match_from(block, searched, filled, pattern, pattern_length)
            : NO_ENTRY;
        if (matched != NO_ENTRY) {
            *found = window_list_entry(block, matched);
            free(block);
            return true;
        }
        // Fewer than the room: the list has no more.
        if (filled < room || room > SEARCH_ROOM_MAX / 2)
            break;
        searched = filled;
        room *= 2;
    }
    free(block);
    return false;
}
