// Fuzz target of KOVA2, called as Regina calls it, over the scripted
// desktop. Input: a byte of flags (the argument count, a desktop that
// cannot be opened, a switch that fails), the result buffer's size (255: a
// null strptr), then per argument a form byte, a length byte and that many
// characters. Every buffer is on the heap at its exact size; a huge
// strlength comes only with characters that end in a NUL, except in the
// arguments past the second, which KOVA2 must not look at.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <rexxsaa.h>

#include "platform/backends/double/switch_list_double.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/quiet_stderr.h"

extern "C" RexxFunctionHandler KOVA2;

namespace {

const DoubleEntry WINDOWS[] = {
    {0x11, SWL_JUMPABLE, "Editor - notes.txt"},
    {0x22, SWL_JUMPABLE, "Mail - Inbox"},
    {0x33, SWL_NOTJUMPABLE, "Mail - hidden"},
    {0x55, SWL_JUMPABLE, "/r"},
};

// The README's limit on the first argument, in characters.
constexpr ULONG PATTERN_LIMIT = 63;

enum Form {
    OMITTED,    // strptr null, strlength as the length byte says
    EXACT,      // the characters, strlength their count
    HUGE,       // the characters then a NUL, strlength near ULONG_MAX
    CUT,        // the characters, strlength half their count
};

struct Argument {
    Form form;
    std::vector<char> bytes;  // the buffer's contents
    RXSTRING rx;
};

// The argument's characters as the rules read them: up to strlength or the
// first NUL.
std::string characters(const Argument& argument)
{
    if (!argument.rx.strptr)
        return "";
    size_t end = 0;
    while (end < argument.rx.strlength && end < argument.bytes.size() &&
           argument.bytes[end] != 0)
        end++;
    return std::string(argument.bytes.data(), end);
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
    FuzzInput input{data, size, 0};
    uint8_t flags = take_byte(&input);
    uint8_t result_size = take_byte(&input);
    ULONG count = flags & 7;
    std::vector<Argument> arguments(count);
    for (ULONG i = 0; i < count; i++) {
        Argument& argument = arguments[i];
        uint8_t form = take_byte(&input);
        size_t length = take_byte(&input), taken = 0;
        const uint8_t* bytes = take_bytes(&input, length, &taken);
        argument.form = Form(form & 3);
        argument.bytes.assign(bytes, bytes + taken);
        if (argument.form == HUGE && i < 2)
            argument.bytes.push_back(0);
        char* exact = heap_copy<char>(argument.bytes.data(), argument.bytes.size());
        switch (argument.form) {
        case OMITTED:
            delete[] exact;
            argument.rx = {length, nullptr};
            break;
        case EXACT:
            argument.rx = {taken, exact};
            break;
        case HUGE:
            argument.rx = {form & 4 ? ULONG_MAX : ULONG_MAX / 2, exact};
            break;
        case CUT:
            argument.rx = {taken / 2, exact};
            break;
        }
    }
    std::vector<RXSTRING> rx;
    for (const Argument& argument : arguments)
        rx.push_back(argument.rx);

    char* buffer = result_size == 255 ? nullptr : new char[result_size];
    if (buffer)
        memset(buffer, 'Z', result_size);
    RXSTRING result{buffer ? result_size : 0u, buffer};

    double_reset(WINDOWS, sizeof WINDOWS / sizeof WINDOWS[0]);
    double_script().unreachable = flags & 8;
    double_script().switch_result = flags & 16 ? 1 : 0;
    APIRET returned = with_quiet_stderr(
        [&] { return KOVA2("KOVA2", count, rx.data(), "SESSION", &result); });

    // What the rules give.
    std::string pattern = count > 0 ? characters(arguments[0]) : "";
    const RXSTRING* second = count >= 2 ? &arguments[1].rx : nullptr;
    bool check_only = second && second->strptr && second->strlength >= 2 &&
        second->strptr[0] == '/' && (second->strptr[1] == 'r' || second->strptr[1] == 'R');
    bool own_window = pattern == "*";

    require(result.strptr != nullptr && result.strlength == 6, "a result of six characters");
    std::string text(result.strptr, 6);
    require(text == "FOCUS:" || text == "READY:" || text == "ERROR:",
            "the result is FOCUS:, READY: or ERROR:");
    const DoubleRecord& record = double_record();
    if (count == 0 || pattern.size() > PATTERN_LIMIT) {
        require(returned == (count == 0 ? APIRET(-1) : 0),
                "no argument is an incorrect call, a too long pattern is not");
        require(text == "ERROR:", "no argument or a too long pattern gives ERROR:");
        require(record.sessions_opened == 0 && record.call_count == 0,
                "no argument or a too long pattern asks nothing of the desktop");
    } else {
        require(returned == 0, "a request is a correct call");
        require(text != "READY:" || (check_only && !own_window), "READY: only for check-only");
        require(text != "FOCUS:" || switched(), "FOCUS: only after a switch");
        require(!check_only || own_window || !switched(), "check-only never switches");
        require(!(flags & 8) || text == "ERROR:", "no desktop gives ERROR:");
        require(!(flags & 16) || text != "FOCUS:", "a failed switch is no FOCUS:");
        require((flags & 8) || record.sessions_opened == record.sessions_closed,
                "every session opened is closed");
    }

    // Into the interpreter's buffer when it has room for the six, with a NUL
    // after them only when there is room for it too; else into new storage.
    if (buffer && result_size >= 6) {
        require(result.strptr == buffer, "a buffer with room is used");
        for (size_t i = 7; i < result_size; i++)
            require(buffer[i] == 'Z', "nothing written past the NUL");
        if (result_size > 6)
            require(buffer[6] == 0, "a NUL after the six when it fits");
    } else {
        require(result.strptr != buffer, "a buffer without room is replaced");
        require(result.strptr[6] == 0, "new storage holds the NUL too");
        if (buffer)
            for (size_t i = 0; i < result_size; i++)
                require(buffer[i] == 'Z', "a buffer without room is not written");
        RexxFreeMemory(result.strptr);
    }
    delete[] buffer;

    for (Argument& argument : arguments) {
        if (!argument.rx.strptr)
            continue;
        require(same_bytes(argument.rx.strptr, argument.bytes.data(), argument.bytes.size()),
                "the arguments are not written");
        delete[] argument.rx.strptr;
    }
    return 0;
}
