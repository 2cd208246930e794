// kova-list's own texts: those that name no desktop. Each explanation says
// what is missing and then, indented, what the user can do.
#include "list/list_texts.h"

#include <cctype>
#include <cstring>

#include "list/visible_text.h"
#include "platform/shared/posix/session_variable.h"

const StepText LIST_STOPPED = {
    "kova-list: the desktop stopped answering: no window list came from {route}\n"
    "within the request's 2.5 s ({variables}).\n"
    "  kova answers ERROR (exit status 2) there too, within 3 s. Try again once the\n"
    "  desktop answers: it may be stopped, or too busy.\n",
    false,
};

const StepText LIST_DESKTOP_SAID = {
    "kova-list: the compositor's last word to kova was:\n"
    "  {said}\n",
    false,
};

namespace {

// The longest variable name a text names, with its NUL.
constexpr size_t VARIABLE_NAME_ROOM = 64;

// Indexed by Verdict; {pattern} is the pattern as the words gave it, before
// kova upper-cases it, as one shell word.
const char* const VERDICTS[] = {
    // VERDICT_SWITCH
    "kova {pattern} switches to the window marked >.\n",
    // VERDICT_READY
    "kova {pattern} /r finds the window marked > and answers READY (exit status 1).\n",
    // VERDICT_NO_MATCH
    "No jumpable window's title matches {pattern}: kova answers ERROR (exit status 2).\n",
    // VERDICT_EMPTY
    "The pattern is empty, which matches no title (a word with /r in it ends the\n"
    "pattern): kova answers ERROR (exit status 2).\n",
    // VERDICT_TOO_LONG
    "The words make a pattern of more than 63 bytes, which kova refuses: ERROR\n"
    "(exit status 2).\n",
    // VERDICT_OWN
    "kova '*' switches to its own window, marked > (/r does not stop it).\n",
    // VERDICT_OWN_UNLISTED
    "kova '*' switches to its own window {handle}, which the list does not show.\n",
    // VERDICT_NO_OWN
    "No window here is kova's own: none belongs to kova-list's process or to one\n"
    "of its ancestors (the terminal it runs in). kova '*' answers ERROR (exit status 2).\n",
    // VERDICT_NO_OWN_NO_PROCESSES
    "No window here is kova's own: this route names no window's process. kova '*'\n"
    "answers ERROR (exit status 2).\n",
};
static_assert(sizeof VERDICTS / sizeof VERDICTS[0] == VERDICT_COUNT);

// Indexed by OptionError; {word} is the word given, as one shell word.
const char* const OPTION_ERRORS[] = {
    // OPTION_UNKNOWN
    "kova-list: no option {word}. A pattern that starts with - comes after --:\n"
    "    kova-list -- {word}\n"
    "  kova-list --help lists the options.\n",
    // OPTION_TITLES_WITH_WORDS
    "kova-list: --titles takes no words, and {word} is one.\n"
    "  kova-list --help lists the options.\n",
};
static_assert(sizeof OPTION_ERRORS / sizeof OPTION_ERRORS[0] == OPTION_ERROR_COUNT);

// The value that {name} stands for, length bytes of it: one of slots, or
// else, for an upper-case name, the first of its |-separated variables
// that is set. *known false when it is neither.
const char* slot_value(const char* name, size_t length, const Slot* slots, uint32_t count,
                       bool* known, bool* shell_word)
{
    *known = true;
    *shell_word = false;
    for (uint32_t i = 0; i < count; i++)
        if (strlen(slots[i].name) == length && strncmp(slots[i].name, name, length) == 0) {
            *shell_word = slots[i].shell_word;
            return slots[i].value;
        }
    *known = length > 0 && isupper(static_cast<unsigned char>(name[0]));
    for (const char* at = name; *known && at < name + length;) {
        size_t word = strcspn(at, "|}");
        char variable[VARIABLE_NAME_ROOM];
        if (word < sizeof variable) {
            memcpy(variable, at, word);
            variable[word] = '\0';
            if (const char* value = session_variable(variable))
                return value;
        }
        at += word + 1;
    }
    return nullptr;
}

void text_write(FILE* out, const char* text, const Slot* slots, uint32_t count)
{
    while (*text) {
        const char* open = strchr(text, '{');
        const char* close = open ? strchr(open, '}') : nullptr;
        if (!close) {
            fputs(text, out);
            return;
        }
        fwrite(text, 1, size_t(open - text), out);
        // {name}, or {name:what an empty or unset value stands for}
        const char* colon = static_cast<const char*>(memchr(open, ':', size_t(close - open)));
        const char* name_end = colon ? colon : close;
        bool known = false, shell_word = false;
        const char* value =
            slot_value(open + 1, size_t(name_end - open - 1), slots, count, &known, &shell_word);
        // An unset variable is "(unset)", or "unset" in the text's own
        // parentheses.
        bool enclosed = open > text && open[-1] == '(' && close[1] == ')';
        if (!known) {
            fwrite(open, 1, size_t(close - open) + 1, out);  // a brace of the text itself
        } else if (colon && (!value || !value[0])) {
            fwrite(colon + 1, 1, size_t(close - colon - 1), out);
        } else if (!value) {
            fputs(enclosed ? "unset" : "(unset)", out);
        } else if (shell_word) {
            shell_word_write(out, value, strlen(value));
        } else {
            visible_write(out, value, strlen(value));
        }
        text = close + 1;
    }
}

}  // namespace

void step_write(FILE* out, const StepText* step, const Slot* slots, uint32_t count)
{
    text_write(out, step->text, slots, count);
}

void verdict_write(FILE* out, Verdict verdict, const Slot* slots, uint32_t count)
{
    text_write(out, VERDICTS[verdict], slots, count);
}

void option_error_write(FILE* err, OptionError error, const char* word)
{
    const Slot slot = {"word", word, true};
    text_write(err, OPTION_ERRORS[error], &slot, 1);
}

const char LIST_HELP[] =
    "Usage: kova-list [--] [PATTERN [WORD...] [/r]]\n"
    "       kova-list --titles\n"
    "Shows the window list of this session as kova sees it, and marks with > the\n"
    "window that kova, given the same words, would switch to. It never switches.\n"
    "\n"
    "  --titles    print the titles of the windows that kova can switch to, one\n"
    "              a line, and nothing else: no title that holds a control\n"
    "              character, and nothing at all without a desktop (for shell\n"
    "              completion)\n"
    "  -h, --help  print this text\n"
    "  --version   print kova's version\n"
    "  --          end the options: every word after it is a word of the pattern\n"
    "\n"
    "Exit status: 0 listed, 2 no desktop serves the session or it did not answer,\n"
    "or a word that is no option. man kova-list tells more.\n";
