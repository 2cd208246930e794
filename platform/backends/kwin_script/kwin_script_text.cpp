// The request's values before the embedded script, each checked first.
#include "platform/backends/kwin_script/kwin_script_text.h"

#include <cstdio>
#include <cstring>

#include "kova-switch-js.h"  // KOVA_SWITCH_JS, generated from kwin-script/
#include "platform/backends/kwin_script/kwin_script_secret.h"
#include "platform/shared/dbus/session_bus.h"

namespace {

// The longest values the checks let through, with the rest of the prefix.
constexpr size_t PREFIX_ROOM = 2 * BUS_NAME_ROOM + KWIN_SCRIPT_SECRET_ROOM + 256;

// Takes 1 to 47 characters. strnlen stops at the array's room, so a name without a NUL gives 48
// and fails here instead of being read past its end. The letters allowed hold no quote, backslash
// or line break, which lets the name stand unescaped in the script's string literal.
bool name_valid(const char* name)
{
    size_t length = strnlen(name, KWIN_SCRIPT_NAME_ROOM);
    if (length == 0 || length >= KWIN_SCRIPT_NAME_ROOM)
        return false;
    for (size_t i = 0; i < length; i++) {
        char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    return true;
}

// Only the full length passes: a secret cut short fails just as one with a wrong digit does.
bool secret_valid(const char* secret)
{
    size_t length = strnlen(secret, KWIN_SCRIPT_SECRET_ROOM);
    if (length != KWIN_SCRIPT_SECRET_ROOM - 1)
        return false;
    for (size_t i = 0; i < length; i++) {
        char c = secret[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

}  // namespace

bool kwin_script_name_make(char (&name)[KWIN_SCRIPT_NAME_ROOM])
{
    // digits counts its own NUL, so the copy after the 5 prefix bytes also ends the name: 5 + 33 =
    // 38 bytes of 48.
    static_assert(sizeof "kova-" - 1 + KWIN_SCRIPT_SECRET_ROOM <= KWIN_SCRIPT_NAME_ROOM);
    name[0] = '\0';
    char digits[KWIN_SCRIPT_SECRET_ROOM];
    if (!kwin_script_secret_make(digits))
        return false;
    memcpy(name, "kova-", 5);
    memcpy(name + 5, digits, sizeof digits);
    return true;
}

size_t kwin_script_text_room()
{
    return PREFIX_ROOM + sizeof KOVA_SWITCH_JS;
}

size_t kwin_script_text(const char* unique_name, const char* script_name, const char* secret,
                        char* text, size_t room)
{
    if (!session_bus_unique_name_valid(unique_name) || !name_valid(script_name) ||
        !secret_valid(secret))
        return 0;
    int prefix = snprintf(text, room,
                          "var KOVA_BUS = \"%s\";\n"
                          "var KOVA_PATH = \"%s\";\n"
                          "var KOVA_INTERFACE = \"%s\";\n"
                          "var KOVA_SCRIPT = \"%s\";\n"
                          "var KOVA_SECRET = \"%s\";\n"
                          "var KOVA_LINGER_MS = %u;\n",
                          unique_name, KWIN_SCRIPT_PATH, KWIN_SCRIPT_INTERFACE, script_name,
                          secret, KWIN_SCRIPT_LINGER_MS);
    size_t body = sizeof KOVA_SWITCH_JS - 1;
    // snprintf returns the length it wanted, so a prefix that was cut short is caught here too.
    // Equality fails because the NUL needs a byte: a prefix of 300 and a body of 5000 need a room
    // of 5301.
    if (prefix < 0 || size_t(prefix) + body >= room)
        return 0;
    memcpy(text + prefix, KOVA_SWITCH_JS, body + 1);
    return size_t(prefix) + body;
}

bool kwin_window_id_valid(const char* id)
{
    size_t length = strnlen(id, KWIN_WINDOW_ID_ROOM);
    if (length == 0 || length >= KWIN_WINDOW_ID_ROOM)
        return false;
    for (size_t i = 0; i < length; i++) {
        char c = id[i];
        bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // Checks the alphabet, not the grouping: "{12-ab}" passes.
        if (!hex && c != '{' && c != '}' && c != '-')
            return false;
    }
    return true;
}
