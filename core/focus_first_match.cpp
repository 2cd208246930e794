// Window List search and switch: copy the list, find the first jumpable
// entry whose title matches, switch to it or only report it.
#include "core/focus_first_match.h"

#include <cstdlib>
#include <cstring>

#include "core/upper_case.h"
#include "match/wildcard_match.h"
#include "platform/desktop_session.h"
#include "platform/switch_list.h"

namespace {

const char ONE_CHAR_WILDCARD[] = "?";
const char MANY_CHAR_WILDCARD[] = "*";

SwitchOutcome switch_outcome_of(uint32_t switch_result)
{
    return switch_result == 0 ? FOCUS : ERROR;
}

SwitchOutcome focus_own_session()
{
    TIB* tib = nullptr;
    PIB* pib = nullptr;
    DosGetInfoBlocks(&tib, &pib);
    HSWITCH own = WinQuerySwitchHandle(NULLHANDLE, pib ? pib->pib_ulpid : 0);
    return switch_outcome_of(WinSwitchToProgram(own));
}

// Scans the first count entries of the copy; false when none matched.
bool find_first_match(const unsigned char* block, uint32_t count,
                      const char* pattern, uint32_t pattern_length,
                      HSWITCH* chosen)
{
    char title[MAXNAMEL + 1] = {};
    for (uint32_t i = 0; i < count; i++) {
        SWENTRY entry;
        memcpy(&entry, block + SWBLOCK_HEADER_SIZE + size_t(i) * SWENTRY_SIZE,
               sizeof entry);
        if (!(entry.swctl.fbJump & SWL_JUMPABLE))
            continue;
        // A backend bug must not let a title run past the buffer.
        entry.swctl.szSwtitle[MAXNAMEL] = '\0';
        uint32_t title_length = uint32_t(strlen(entry.swctl.szSwtitle));
        memcpy(title, entry.swctl.szSwtitle, title_length + 1);
        upper_case_in_place(title, title_length);
        if (wildcard_match(pattern, pattern_length, title, title_length,
                           ONE_CHAR_WILDCARD, MANY_CHAR_WILDCARD) == 0) {
            *chosen = entry.hswitch;
            return true;
        }
    }
    return false;
}

// The request itself; focus_first_match wraps it in one desktop session.
SwitchOutcome search_and_switch(const char* pattern, uint32_t pattern_length,
                                bool check_only)
{
    if (pattern_length == 1 && pattern[0] == '*')
        return focus_own_session();

    uint32_t listed = WinQuerySwitchList(NULLHANDLE, nullptr, 0);
    if (listed > (UINT32_MAX - SWBLOCK_HEADER_SIZE) / SWENTRY_SIZE)
        return ERROR;
    uint32_t size = SWBLOCK_HEADER_SIZE + listed * SWENTRY_SIZE;
    auto* block = static_cast<unsigned char*>(malloc(size));
    if (!block)
        return ERROR;

    // The list may have shrunk since it was sized: only the entries the copy
    // filled are entries.
    uint32_t filled = WinQuerySwitchList(
        NULLHANDLE, reinterpret_cast<SWBLOCK*>(block), size);
    uint32_t count = filled < listed ? filled : listed;
    HSWITCH chosen = 0;
    bool matched =
        find_first_match(block, count, pattern, pattern_length, &chosen);
    free(block);

    if (!matched)
        return ERROR;
    if (check_only)
        return READY;
    return switch_outcome_of(WinSwitchToProgram(chosen));
}

}  // namespace

SwitchOutcome focus_first_match(const char* pattern, uint32_t pattern_length,
                                bool check_only)
{
    desktop_session_begin();
    SwitchOutcome outcome = search_and_switch(pattern, pattern_length, check_only);
    desktop_session_end();
    return outcome;
}
