// KOVA2: the REXX external function, the library's one export. Regina calls
// it as a RexxFunctionHandler after
//   call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'
#include <cstring>

#include <rexxsaa.h>

#include "core/usage_box.h"
#include "rexx/request_from_arguments.h"

namespace {

constexpr ULONG RESULT_LENGTH = 6;

// Result text of each outcome, indexed by SwitchOutcome.
const char RESULT_TEXT[][RESULT_LENGTH + 1] = {
    "FOCUS:",  // FOCUS
    "READY:",  // READY
    "ERROR:",  // ERROR
};
static_assert(sizeof RESULT_TEXT / sizeof RESULT_TEXT[0] == ERROR + 1);

constexpr APIRET VALID_CALL = 0;
constexpr APIRET INVALID_CALL = APIRET(-1);

// Regina releases a result pointer that is not the buffer it passed in, so
// the text goes into that buffer when it has room, else into storage of the
// interpreter's own. false when there is neither.
bool set_result(PRXSTRING result, SwitchOutcome outcome)
{
    const char* text = RESULT_TEXT[outcome];
    if (!result->strptr || result->strlength < RESULT_LENGTH) {
        result->strptr = static_cast<char*>(RexxAllocateMemory(RESULT_LENGTH + 1));
        if (!result->strptr) {
            result->strlength = 0;
            return false;
        }
        memcpy(result->strptr, text, RESULT_LENGTH + 1);
    } else {
        size_t with_nul = result->strlength > RESULT_LENGTH ? RESULT_LENGTH + 1
                                                            : RESULT_LENGTH;
        memcpy(result->strptr, text, with_nul);
    }
    result->strlength = RESULT_LENGTH;
    return true;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) APIRET APIENTRY
KOVA2(PCSZ, ULONG argc, PRXSTRING argv, PCSZ, PRXSTRING result)
{
    char pattern[PATTERN_MAX + 1];
    uint32_t length = 0;
    bool check_only = false;
    SwitchOutcome outcome = ERROR;
    switch (request_from_arguments(argc, argv, pattern, &length, &check_only)) {
    case ARGUMENTS_NONE:
        print_usage_box(LIBRARY);
        set_result(result, ERROR);
        return INVALID_CALL;
    case ARGUMENTS_TOO_LONG:
        break;
    case ARGUMENTS_REQUEST:
        outcome = focus_first_match(pattern, length, check_only);
        break;
    }
    return set_result(result, outcome) ? VALID_CALL : INVALID_CALL;
}
