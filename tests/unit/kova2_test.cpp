// The KOVA2 function in process, over the scripted desktop: how arguments
// become a request, and how the result reaches the interpreter's buffer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <rexxsaa.h>

#include "platform/backends/double/switch_list_double.h"
#include "tests/unit/stderr_capture.h"

// Passes hand-built RXSTRING arguments to the function and compares its return code, its result
// text and the calls the desktop double recorded. call_kova2 resets the double first, so the
// record holds that call alone and must be read before the next one. The table covers what each
// argument means, and the tests after it cover the length limit, a call without arguments and
// result buffers of different sizes. The buffer test calls KOVA2 directly, because the helper
// expects the caller's buffer to be kept.
extern "C" RexxFunctionHandler KOVA2;

namespace {

using Argument = std::optional<std::string>;  // nullopt: omitted
const Argument OMITTED = std::nullopt;

// The title "/r" lets a first argument of "/r" show that it is taken as a pattern: it must switch
// to 0x55.
const DoubleEntry WINDOWS[] = {
    {0x11, SWL_JUMPABLE, "Editor - notes.txt"},
    {0x22, SWL_JUMPABLE, "Mail - Inbox"},
    {0x55, SWL_JUMPABLE, "/r"},
};

struct Call {
    APIRET returned;
    std::string result;
    ULONG result_length;
    bool switched;
    // Stays 0 unless a switch was recorded; with several, the last one wins.
    HSWITCH switched_to;
};

// Calls KOVA2 as Regina does, with a 256-byte result buffer, and checks
// that no argument's characters changed.
Call call_kova2(const std::vector<Argument>& arguments)
{
    double_reset(WINDOWS, 3);
    std::vector<std::string> storage;
    for (const Argument& argument : arguments)
        storage.push_back(argument.value_or(""));
    // Pointers are taken only once storage is complete: growing that vector could move its strings
    // and leave earlier pointers dangling.
    std::vector<RXSTRING> rx(arguments.size());
    for (size_t i = 0; i < arguments.size(); i++) {
        rx[i].strlength = storage[i].size();
        // Omitted and empty arguments both have length 0; only the null pointer tells them apart.
        rx[i].strptr = arguments[i] ? storage[i].data() : nullptr;
    }
    char buffer[256];
    RXSTRING result{sizeof buffer, buffer};
    APIRET returned = KOVA2("KOVA2", ULONG(rx.size()), rx.data(), "SESSION", &result);

    for (size_t i = 0; i < arguments.size(); i++)
        EXPECT_EQ(storage[i], arguments[i].value_or("")) << "argument " << i;
    EXPECT_EQ(result.strptr, buffer) << "the interpreter's buffer was replaced";
    // FOCUS:, READY: and ERROR: are all six characters, so one length fits every outcome.
    EXPECT_EQ(result.strlength, 6u);
    const DoubleRecord& record = double_record();
    Call call{returned, std::string(result.strptr, 6), result.strlength, false, 0};
    EXPECT_EQ(result.strptr[6], '\0');
    for (uint32_t i = 0; i < record.call_count; i++)
        if (record.calls[i].kind == CALL_SWITCH) {
            call.switched = true;
            call.switched_to = record.calls[i].argument;
        }
    return call;
}

TEST(Kova2, ArgumentTable)
{
    struct Row {
        std::vector<Argument> arguments;
        std::string result;
        HSWITCH switched_to;  // 0: no switch
    };
    // 63 characters in all. No title matches, so the row expects ERROR:, the same text a refused
    // pattern gives.
    const std::string longest = "*" + std::string(62, 'x');
    // A second argument starting with /r or /R asks for a check without a switch, so "/rx" counts
    // but "r" and " /r" do not. A lone "*" is the exception: it switches to 0x4242, which is not
    // in WINDOWS, even with "/r", whereas "**" is searched and takes the first entry, 0x11.
    const Row rows[] = {
        {{"mail*"}, "FOCUS:", 0x22},
        {{"mail - inbox"}, "FOCUS:", 0x22},
        {{"mail*", "/r"}, "READY:", 0},
        {{"mail*", "/R"}, "READY:", 0},
        {{"mail*", "/rx"}, "READY:", 0},
        {{"news*", "/r"}, "ERROR:", 0},
        {{"mail*", "r"}, "FOCUS:", 0x22},
        {{"mail*", "-r"}, "FOCUS:", 0x22},
        {{"mail*", " /r"}, "FOCUS:", 0x22},
        {{"mail*", "/"}, "FOCUS:", 0x22},
        {{"mail*", ""}, "FOCUS:", 0x22},
        {{"mail*", OMITTED}, "FOCUS:", 0x22},
        {{"mail*", "", "/r"}, "FOCUS:", 0x22},
        {{"mail*", "/r", "anything"}, "READY:", 0},
        {{"/r"}, "FOCUS:", 0x55},
        {{"news*"}, "ERROR:", 0},
        {{" mail*"}, "ERROR:", 0},
        {{""}, "ERROR:", 0},
        {{OMITTED, "/r"}, "ERROR:", 0},
        {{"*"}, "FOCUS:", 0x4242},
        {{"*", "/r"}, "FOCUS:", 0x4242},
        {{"**"}, "FOCUS:", 0x11},
        {{std::string("mail*\0xyz", 9)}, "FOCUS:", 0x22},
        {{longest}, "ERROR:", 0},
    };
    for (const Row& row : rows) {
        std::string shown;
        for (const Argument& argument : row.arguments)
            shown += argument ? "[" + *argument + "]" : "(omitted)";
        Call call = call_kova2(row.arguments);
        // ERROR: is an ordinary answer, so the return code is 0 for these rows too.
        EXPECT_EQ(call.returned, 0u) << shown;
        EXPECT_EQ(call.result, row.result) << shown;
        EXPECT_EQ(call.switched, row.switched_to != 0) << shown;
        if (row.switched_to) {
            EXPECT_EQ(call.switched_to, row.switched_to) << shown;
        }
    }
}

TEST(Kova2, LongestPatternIsSearchedLongerIsRefused)
{
    Call call = call_kova2({"*" + std::string(62, 'x')});
    // Both patterns answer ERROR:, so the record separates them: 63 characters reach the list
    // copy, 64 make no desktop call.
    EXPECT_EQ(double_record().calls[0].kind, CALL_COPY);  // 63 characters
    call = call_kova2({std::string(64, 'x')});
    EXPECT_EQ(call.result, "ERROR:");
    EXPECT_EQ(call.returned, 0u);
    EXPECT_EQ(double_record().call_count, 0u);
}

TEST(Kova2, NoArgumentIsAnInvalidCallAfterTheUsageBox)
{
    StderrCapture capture = stderr_capture_begin();
    Call call = call_kova2({});
    std::vector<std::string> writes = stderr_capture_end(capture);
    // Only the nonzero return code sets this apart from a failed search, since the result text is
    // filled in either way.
    EXPECT_EQ(call.returned, APIRET(-1));
    EXPECT_EQ(call.result, "ERROR:");
    EXPECT_EQ(double_record().call_count, 0u);
    // An assertion that stops the test, because writes[3] is read next.
    ASSERT_EQ(writes.size(), 15u);
    EXPECT_NE(writes[3].find("Retstr=kova2("), std::string::npos);
}

// Without room in the interpreter's buffer the text goes into storage the
// interpreter can release; an exact fit gets no NUL written past it.
TEST(Kova2, ResultWithoutRoomInTheBuffer)
{
    double_reset(WINDOWS, 3);
    char pattern[] = "mail*";
    RXSTRING argument{5, pattern};

    RXSTRING none{0, nullptr};
    EXPECT_EQ(KOVA2("KOVA2", 1, &argument, "", &none), 0u);
    ASSERT_NE(none.strptr, nullptr);
    // Seven bytes are compared to include the closing NUL, which strlength leaves out.
    EXPECT_EQ(std::string(none.strptr, 7), std::string("FOCUS:\0", 7));
    EXPECT_EQ(none.strlength, 6u);
    RexxFreeMemory(none.strptr);

    char small[3];
    RXSTRING too_small{sizeof small, small};
    EXPECT_EQ(KOVA2("KOVA2", 1, &argument, "", &too_small), 0u);
    EXPECT_NE(too_small.strptr, small);
    EXPECT_EQ(std::string(too_small.strptr, too_small.strlength), "FOCUS:");
    RexxFreeMemory(too_small.strptr);

    char exact[7] = "......";
    // Replaces the literal's own NUL with a marker just past the six bytes offered, so a write
    // beyond them would show.
    exact[6] = '#';
    RXSTRING fits{6, exact};
    EXPECT_EQ(KOVA2("KOVA2", 1, &argument, "", &fits), 0u);
    EXPECT_EQ(fits.strptr, exact);
    EXPECT_EQ(std::string(exact, 7), "FOCUS:#");
}

}  // namespace
