// Fuzz target of the console program's words. Input: the words, separated
// by NUL bytes (an empty input is no word at all), each passed in a heap
// buffer of its exact size. request_from_words must give what the
// README's rules give, never a pattern over PATTERN_MAX and nothing past
// its buffer; kova_main over the scripted desktop must give the exit
// code those rules allow.
#include <cstring>
#include <string>
#include <vector>

#include "cli/kova_main.h"
#include "cli/request_from_words.h"
#include "platform/backends/double/switch_list_double.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/quiet_stderr.h"

namespace {

// The last title is the check option itself. A word holding it ends the pattern, so no pattern can
// spell this title out literally.
const DoubleEntry WINDOWS[] = {
    {0x11, SWL_JUMPABLE, "Editor - notes.txt"},
    {0x22, SWL_JUMPABLE, "Mail - Inbox"},
    {0x33, SWL_NOTJUMPABLE, "Mail - hidden"},
    {0x55, SWL_JUMPABLE, "/r"},
};

// The option counts anywhere in a word, not only as a whole word: "notes/Release" holds it through
// "/R".
bool holds_check_option(const std::string& word)
{
    // Comparing i + 1 with the size keeps an empty word out of the loop, where size() - 1 would
    // wrap around.
    for (size_t i = 0; i + 1 < word.size(); i++)
        if (word[i] == '/' && (word[i + 1] == 'r' || word[i + 1] == 'R'))
            return true;
    return false;
}

// Only ASCII letters change; bytes from 0x80 up pass through, whatever the locale.
std::string upper_cased(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

bool switched()
{
    const DoubleRecord& record = double_record();
    for (uint32_t i = 0; i < record.call_count; i++)
        if (record.calls[i].kind == CALL_SWITCH)
            return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words;
    // A NUL always opens another word, so "a\0" gives "a" and an empty word, and a lone NUL gives
    // two empty words.
    if (size > 0) {
        words.emplace_back();
        for (size_t i = 0; i < size; i++) {
            if (data[i] == 0)
                words.emplace_back();
            else
                words.back() += char(data[i]);
        }
    }
    std::vector<char*> argv;  // the program name, the words, a null
    argv.push_back(strdup("kova"));
    for (const std::string& word : words) {
        // The terminator is the buffer's last byte, so a read beyond it leaves the allocation.
        char* exact = new char[word.size() + 1];
        memcpy(exact, word.c_str(), word.size() + 1);
        argv.push_back(exact);
    }
    argv.push_back(nullptr);
    int count = int(words.size());

    // What the rules give.
    size_t used = 0;
    // The first word with the option ends the pattern, and later words are dropped too: "mail",
    // "x/r", "inbox" leave used at 1 and joined as "mail".
    bool check_only = false;
    for (; used < words.size(); used++)
        if (holds_check_option(words[used])) {
            check_only = true;
            break;
        }
    std::string joined;
    for (size_t i = 0; i < used; i++)
        joined += (i > 0 ? " " : "") + words[i];
    // The word count decides WORDS_NONE, not the joined text: "/r" alone joins to nothing and is
    // still a request, with an empty pattern.
    WordsVerdict expected = count == 0                    ? WORDS_NONE
        : joined.size() > PATTERN_MAX                     ? WORDS_TOO_LONG
                                                          : WORDS_REQUEST;

    char(*pattern)[PATTERN_MAX + 1] = new char[1][PATTERN_MAX + 1];  // exact size
    // The filler is not NUL, so a missing terminator fails the comparison of length + 1 bytes
    // below.
    memset(*pattern, 'Z', sizeof *pattern);
    // A nonzero start shows whether a refusal really sets the length to 0.
    uint32_t length = 99;
    bool got_check_only = false;
    WordsVerdict verdict =
        request_from_words(count, argv.data() + 1, *pattern, &length, &got_check_only);
    require(verdict == expected, "the verdict of the rules");
    if (verdict == WORDS_REQUEST) {
        require(length == joined.size() && length <= PATTERN_MAX,
                "the pattern's length is the joined words', at most PATTERN_MAX");
        require(memcmp(*pattern, upper_cased(joined).c_str(), length + 1) == 0,
                "the pattern is the joined words upper-cased, NUL-terminated");
        require(got_check_only == check_only, "check-only by the first /r word");
    } else {
        require(length == 0, "no pattern, no length");
    }
    for (size_t i = 0; i < words.size(); i++)
        require(strcmp(argv[i + 1], words[i].c_str()) == 0, "the words are not written");

    // The whole program over a scripted desktop.
    double_reset(WINDOWS, sizeof WINDOWS / sizeof WINDOWS[0]);
    const char* const* program_argv = argv.data();
    int code = with_quiet_stderr([&] { return kova_main(count + 1, program_argv); });
    const DoubleRecord& record = double_record();
    if (verdict != WORDS_REQUEST) {
        require(code == 2, "no word or a too long pattern exits with 2");
        require(record.sessions_opened == 0 && record.call_count == 0,
                "no word or a too long pattern asks nothing of the desktop");
    } else {
        // A lone "*" is exempt from the check-only rules: "* /r" may switch, and must not exit
        // with 1.
        bool own_window = joined == "*";
        require(code == 0 || code == 1 || code == 2, "the exit code is 0, 1 or 2");
        require(code != 1 || (check_only && !own_window), "READY only for check-only");
        // This holds one way only: a switch may be recorded and the exit code still be 2.
        require(code != 0 || switched(), "FOCUS only after a switch");
        require(!check_only || own_window || !switched(), "check-only never switches");
        require(record.sessions_opened == 1 && record.sessions_closed == 1,
                "one desktop session per request, closed");
    }

    delete[] pattern;
    // The program name came from strdup and needs free; the closing null is harmless to delete[].
    for (char* word : argv)
        if (word != argv[0])
            delete[] word;
    free(argv[0]);
    return 0;
}
