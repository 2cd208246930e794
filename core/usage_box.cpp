// The usage box: a constant table of line texts, framed at write time.
#include "core/usage_box.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/shared/posix/sigpipe_hold.h"

namespace {

constexpr int LINE_COUNT = 15;
constexpr int INNER_WIDTH = 48;  // between the two vertical bars
constexpr int LINE_SIZE = INNER_WIDTH + 3;  // two bars and the newline

// Code page 437 frame pieces.
constexpr char TOP_LEFT = '\xDA';
constexpr char TOP_RIGHT = '\xBF';
constexpr char BOTTOM_LEFT = '\xC0';
constexpr char BOTTOM_RIGHT = '\xD9';
constexpr char HORIZONTAL = '\xC4';
constexpr char VERTICAL = '\xB3';

// Lines 2 to 14: the text after the one leading blank, for PROGRAM and for
// LIBRARY; nullptr is an empty line. Blanks fill each to INNER_WIDTH.
constexpr const char* BODY[LINE_COUNT - 2][2] = {
    {"KOVA REXX Function call syntax:", "KOVA2 REXX Function call syntax:"},
    {nullptr, nullptr},
    {"Retstr=KOVA(task_name [,\"/r\"]);", "Retstr=kova2(task_name [,\"/r\"]);"},
    {nullptr, nullptr},
    {"Returns: FOCUS:/READY:/ERROR:", "Returns: FOCUS:/READY:/ERROR:"},
    {nullptr, nullptr},
    {"FOCUS:  task named was made focus.", "FOCUS:  task named was made focus."},
    {"READY:  /r suppressed FOCUS:", "READY:  /r suppressed FOCUS:"},
    {"ERROR:  Error occurred during processing.",
     "ERROR:  Error occurred during processing."},
    {nullptr, nullptr},
    {"Control returns immediately to caller in all",
     "Control returns immediately to caller in all"},
    {"cases.  When FOCUS:, then desktop focus has",
     "cases.  When FOCUS:, then desktop focus has"},
    {"changed as requested.", "changed as requested."},
};

constexpr size_t text_length(const char* text)
{
    size_t length = 0;
    while (text && text[length])
        length++;
    return length;
}

// frame_text copies a text after one blank and does not cut it.
constexpr bool body_fits()
{
    for (const auto& texts : BODY)
        for (const char* text : texts)
            if (text_length(text) > size_t(INNER_WIDTH - 1))
                return false;
    return true;
}

static_assert(body_fits(), "a BODY text is longer than its line");

void frame_rule(char* line, char left, char right)
{
    line[0] = left;
    memset(line + 1, HORIZONTAL, INNER_WIDTH);
    line[INNER_WIDTH + 1] = right;
}

void frame_text(char* line, const char* text)
{
    line[0] = VERTICAL;
    memset(line + 1, ' ', INNER_WIDTH);
    if (text)
        memcpy(line + 2, text, strlen(text));
    line[INNER_WIDTH + 1] = VERTICAL;
}

// Returns true when the write failed with EPIPE: the reader went away.
bool write_line(int line_number, UsageVariant variant)
{
    char line[LINE_SIZE];
    if (line_number == 0)
        frame_rule(line, TOP_LEFT, TOP_RIGHT);
    else if (line_number == LINE_COUNT - 1)
        frame_rule(line, BOTTOM_LEFT, BOTTOM_RIGHT);
    else
        frame_text(line, BODY[line_number - 1][variant == LIBRARY]);
    line[LINE_SIZE - 1] = '\n';
    return write(2, line, sizeof line) < 0 && errno == EPIPE;
}

}  // namespace

void print_usage_box(UsageVariant variant)
{
    SigpipeHold hold;
    sigpipe_hold_begin(&hold);
    bool broken_pipe = false;
    for (int i = 0; i < LINE_COUNT; i++)
        broken_pipe |= write_line(i, variant);
    sigpipe_hold_end(&hold, broken_pipe);
}
