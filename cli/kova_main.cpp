// kova: bring the first window whose title matches the words to the front.
#include "cli/kova_main.h"

#include "cli/request_from_words.h"
#include "core/usage_box.h"

namespace {

// Exit code of each outcome, indexed by SwitchOutcome.
const int EXIT_CODE[] = {
    0,  // FOCUS
    1,  // READY
    2,  // ERROR
};
static_assert(sizeof EXIT_CODE / sizeof EXIT_CODE[0] == ERROR + 1);

}  // namespace

extern "C" int kova_main(int argc, const char* const* argv)
{
    char pattern[PATTERN_MAX + 1];
    uint32_t length = 0;
    bool check_only = false;
    switch (request_from_words(argc - 1, argv + 1, pattern, &length,
                               &check_only)) {
    case WORDS_NONE:
        print_usage_box(PROGRAM);
        return EXIT_CODE[ERROR];
    case WORDS_TOO_LONG:
        return EXIT_CODE[ERROR];
    case WORDS_REQUEST:
        break;
    }
    return EXIT_CODE[focus_first_match(pattern, length, check_only)];
}
