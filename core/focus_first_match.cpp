// Window List search and switch: find the first jumpable entry whose
// title matches in a copy of the list, switch to it or only report it.
#include "core/focus_first_match.h"

#include "core/window_list.h"
#include "platform/interface/desktop_session.h"
#include "platform/interface/switch_list.h"

namespace {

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

// The request itself; focus_first_match wraps it in one desktop session.
SwitchOutcome search_and_switch(const char* pattern, uint32_t pattern_length,
                                bool check_only)
{
    if (names_own_window(pattern, pattern_length))
        return focus_own_session();

    SWENTRY chosen;
    if (!window_list_search(pattern, pattern_length, &chosen))
        return ERROR;
    if (check_only)
        return READY;
    return switch_outcome_of(WinSwitchToProgram(chosen.hswitch));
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
