// The wlroots version in a library's name, and the compositor's executable
// read for it.
#include "platform/wlr/wlr_announce_order.h"

#include <cstring>

#include "platform/linux/elf_needed.h"
#include "platform/linux/socket_peer.h"

namespace {

constexpr char WLROOTS[] = "libwlroots";
// The last minor version of 0.x that announces the newest first.
constexpr uint32_t NEWEST_FIRST_UNTIL = 19;

// Decimal digits at *text, at most 9 of them, into *value; *text moves past
// them. false when there are none or more.
bool number(const char** text, uint32_t* value)
{
    const char* start = *text;
    uint32_t read = 0;
    while (**text >= '0' && **text <= '9' && *text - start < 9)
        read = read * 10 + uint32_t(*(*text)++ - '0');
    *value = read;
    return *text > start && !(**text >= '0' && **text <= '9');
}

bool ends_name(const char* text)
{
    return *text == '\0' || *text == '.';
}

}  // namespace

bool wlr_library_announces_newest_first(const char* library)
{
    if (strncmp(library, WLROOTS, sizeof WLROOTS - 1) != 0)
        return false;
    const char* at = library + sizeof WLROOTS - 1;
    uint32_t major = 0, minor = 0;
    if (*at == '-') {
        at++;
        if (!number(&at, &major) || *at++ != '.' || !number(&at, &minor) ||
            strncmp(at, ".so", 3) != 0 || !ends_name(at + 3))
            return false;
    } else if (strncmp(at, ".so.", 4) == 0) {
        at += 4;
        if (!number(&at, &major))
            return false;
        if (*at == '\0')
            return true;  // a soname's own number: wlroots 0.17 or before
        if (*at++ != '.' || !number(&at, &minor) || !ends_name(at))
            return false;
    } else {
        return false;
    }
    return major == 0 && minor <= NEWEST_FIRST_UNTIL;
}

bool wlr_compositor_announces_newest_first(int fd, int64_t deadline_ms)
{
    char library[ELF_NEEDED_NAME_ROOM];
    return process_needed_find(socket_peer_pid(fd), WLROOTS, library, deadline_ms) ==
        ELF_NEEDED_FOUND &&
        wlr_library_announces_newest_first(library);
}
