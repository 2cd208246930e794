// The script's window records read, and the Window List built from them.
#include "platform/backends/kwin_script/kwin_script_list.h"

#include <cstring>

#include "platform/shared/text/title_decode.h"

namespace {

constexpr NameProperty NO_NAME = {NAME_ABSENT, nullptr, 0};

// The letters of the kinds in the script's record (kova-switch.js's
// kind()); a window with none is KIND_OTHER.
constexpr char KIND_LETTERS[] = "ndubepolkwg";
// Same order as KIND_LETTERS, since flags_parse uses a letter's place there as the index here: "k"
// is at 8, which is KIND_DOCK.
constexpr WindowKind LETTER_KINDS[] = {
    KIND_NORMAL,  KIND_DIALOG,       KIND_UTILITY, KIND_TOOLBAR, KIND_MENU, KIND_TOOLTIP,
    KIND_NOTIFICATION, KIND_SPLASH, KIND_DOCK,    KIND_DESKTOP, KIND_DND,
};
static_assert(sizeof LETTER_KINDS / sizeof LETTER_KINDS[0] == sizeof KIND_LETTERS - 1);

// The field at *text up to the next blank or the end, into field (room
// bytes with its NUL); *text moves past it and one blank. false when it is
// empty or does not fit.
bool next_field(const char** text, char* field, size_t room)
{
    // Two blanks in a row leave an empty field at the second one, which is refused.
    const char* start = *text;
    const char* end = start;
    while (*end && *end != ' ')
        end++;
    size_t length = size_t(end - start);
    if (length == 0 || length >= room)
        return false;
    memcpy(field, start, length);
    field[length] = '\0';
    *text = *end ? end + 1 : end;
    return true;
}

// The limit is checked after each digit, so the 64-bit value cannot overflow: 4294967295 passes,
// 4294967296 is refused at its last digit. An empty text would give 0, but next_field lets none
// through.
bool pid_parse(const char* text, uint32_t* pid)
{
    uint64_t value = 0;
    for (const char* p = text; *p; p++) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + uint64_t(*p - '0');
        if (value > UINT32_MAX)
            return false;
    }
    *pid = uint32_t(value);
    return true;
}

// A flag letter's place in LETTERS is its bit number, so LETTERS must keep the order of the KWIN_
// constants: "tmn" gives bits 0 and 2, flags 5, with KIND_NORMAL. Repeating a flag letter changes
// nothing, while a second kind letter is refused even if it is the same one.
bool flags_parse(const char* text, uint32_t* flags, WindowKind* kind)
{
    *flags = 0;
    *kind = KIND_OTHER;
    if (strcmp(text, "-") == 0)
        return true;
    static constexpr char LETTERS[] = "tsma";
    bool kind_seen = false;
    for (const char* p = text; *p; p++) {
        if (const char* letter = strchr(LETTERS, *p)) {
            *flags |= 1u << (letter - LETTERS);
        } else if (const char* kind_letter = strchr(KIND_LETTERS, *p); kind_letter && !kind_seen) {
            *kind = LETTER_KINDS[kind_letter - KIND_LETTERS];
            kind_seen = true;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool kwin_window_parse(const char* record, const char* title, KwinScriptWindow* window)
{
    *window = {};
    char pid[16];
    char flags[16];
    const char* rest = record;
    // After the flags, anything left in rest is an extra field. A single trailing blank was
    // already consumed by next_field, so only rest[-1] still shows it; that byte exists because
    // three fields were read before.
    if (!next_field(&rest, window->id, sizeof window->id) ||
        !kwin_window_id_valid(window->id) || !next_field(&rest, pid, sizeof pid) ||
        !pid_parse(pid, &window->pid) || !next_field(&rest, flags, sizeof flags) ||
        !flags_parse(flags, &window->flags, &window->kind) || *rest != '\0' || rest[-1] == ' ')
        return false;
    // The title's length is capped at the size of window->title before decoding.
    NameProperty name = {NAME_UTF8, reinterpret_cast<const uint8_t*>(title),
                         uint32_t(strnlen(title, MAXNAMEL + 4))};
    title_decode(name, NO_NAME, window->title);
    return true;
}

uint32_t kwin_list_build(const KwinScriptWindow* windows, uint32_t count, SWENTRY* entries)
{
    for (uint32_t i = 0; i < count; i++) {
        const KwinScriptWindow& window = windows[i];
        SWENTRY entry{};
        // Counting from 1 leaves 0 free to mean no window; kwin_script_switch_to refuses 0 and
        // takes 1 off to index the windows.
        entry.hswitch = i + 1;
        entry.swctl.hwnd = i + 1;
        entry.swctl.idProcess = window.pid;
        entry.swctl.fbJump = window_kind_jump(
            window.kind, (window.flags & (KWIN_SKIP_TASKBAR | KWIN_SKIP_SWITCHER)) != 0);
        entry.swctl.uchVisibility = window.flags & KWIN_MINIMIZED ? SWL_INVISIBLE : SWL_VISIBLE;
        memcpy(entry.swctl.szSwtitle, window.title, sizeof entry.swctl.szSwtitle);
        entries[i] = entry;
    }
    return count;
}
