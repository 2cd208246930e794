// Fuzz target of the reading of the KWin script's List: each window's
// title and record "ID PID FLAGS", as the script sends them. Input: pairs
// "TITLE\0RECORD\0", at most 64 of them (a missing record is ""). A record
// must be read exactly when an independent reading of its three fields
// accepts it, into the same id, pid, kind and flags; a title must come out as
// valid UTF-8 of at most MAXNAMEL bytes, the title itself when it is such;
// and the list of windows all read must hold each at its place, its
// kind and state making its entry's jump and visibility.
//
// The seeds are written by hand in the form kwin-script/kova-switch.js
// gives (internalIds as KWin writes them, the kinds and flags of a normal
// window, a dialog, a panel and the desktop), with titles like the KWin tests'
// windows', and a few of the unit tests' malformed records.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/backends/kwin_script/kwin_script_list.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/utf8_character.h"

namespace {

constexpr size_t WINDOWS_MAX = 64;

struct Expected {
    bool read;
    std::string id;
    uint32_t pid;
    WindowKind kind;
    uint32_t flags;
};

std::vector<std::string> split_at_blanks(const std::string& text)
{
    std::vector<std::string> fields(1);
    for (char c : text) {
        if (c == ' ')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

bool only_of(const std::string& text, const char* allowed)
{
    for (char c : text)
        if (!strchr(allowed, c) || c == '\0')
            return false;
    return true;
}

Expected expected_of(const std::string& record)
{
    Expected no = {false, "", 0, KIND_NORMAL, 0};
    std::vector<std::string> fields = split_at_blanks(record);
    if (fields.size() != 3)
        return no;
    const std::string& id = fields[0];
    const std::string& pid = fields[1];
    const std::string& flags = fields[2];
    if (id.empty() || id.size() >= KWIN_WINDOW_ID_ROOM ||
        !only_of(id, "0123456789abcdefABCDEF{}-"))
        return no;
    if (pid.empty() || pid.size() > 15 || !only_of(pid, "0123456789"))
        return no;
    uint64_t value = std::stoull(pid);
    if (value > UINT32_MAX)
        return no;
    // The kinds' letters, n normal ... g drag image; none: another kind.
    static const std::map<char, WindowKind> KINDS = {
        {'n', KIND_NORMAL},  {'d', KIND_DIALOG},       {'u', KIND_UTILITY}, {'b', KIND_TOOLBAR},
        {'e', KIND_MENU},    {'p', KIND_TOOLTIP},      {'o', KIND_NOTIFICATION},
        {'l', KIND_SPLASH},  {'k', KIND_DOCK},         {'w', KIND_DESKTOP}, {'g', KIND_DND},
    };
    static constexpr char LETTERS[] = "tsma";
    WindowKind named = KIND_OTHER;
    int kinds = 0;
    uint32_t bits = 0;
    if (flags.empty() || flags.size() > 15)
        return no;
    if (flags != "-") {
        for (char c : flags) {
            auto kind = KINDS.find(c);
            if (kind != KINDS.end()) {
                named = kind->second;
                kinds++;
            } else if (c != '\0' && strchr(LETTERS, c)) {
                bits |= 1u << (strchr(LETTERS, c) - LETTERS);
            } else {
                return no;
            }
        }
    }
    if (kinds > 1)
        return no;
    return {true, id, uint32_t(value), named, bits};
}

bool valid_utf8(const char* text, size_t length)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (size_t i = 0; i < length;) {
        size_t step = utf8_character(bytes, length, i);
        if (step == 0)
            return false;
        i += step;
    }
    return true;
}

// The next NUL-terminated piece of the input, or what is left of it.
std::string next_piece(FuzzInput* input)
{
    std::string piece;
    while (bytes_left(input) > 0) {
        char c = char(take_byte(input));
        if (c == '\0')
            break;
        piece += c;
    }
    return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size, 0};
    std::vector<KwinScriptWindow> windows;
    bool all_read = true;
    while (bytes_left(&input) > 0 && windows.size() < WINDOWS_MAX) {
        std::string title = next_piece(&input);
        std::string record = next_piece(&input);
        Expected expected = expected_of(record);
        KwinScriptWindow window;
        memset(&window, 0xA5, sizeof window);
        bool read = kwin_window_parse(record.c_str(), title.c_str(), &window);
        require(read == expected.read, "a record is read exactly when its fields are well formed");
        if (!read) {
            all_read = false;
            continue;
        }
        require(window.id == expected.id, "the id is the record's first field");
        require(window.pid == expected.pid, "the pid is the record's second field");
        require(window.kind == expected.kind, "the kind is the record's third field's");
        require(window.flags == expected.flags, "the flags are the record's letters");
        size_t length = strnlen(window.title, sizeof window.title);
        require(length <= MAXNAMEL, "a title is NUL-terminated within MAXNAMEL bytes");
        require(valid_utf8(window.title, length), "a title is valid UTF-8");
        if (title.size() <= MAXNAMEL && valid_utf8(title.data(), title.size()))
            require(title == window.title, "a short valid title is kept as it is");
        windows.push_back(window);
    }
    if (!all_read || windows.empty())
        return 0;

    std::vector<SWENTRY> entries(windows.size());
    uint32_t count = kwin_list_build(windows.data(), uint32_t(windows.size()), entries.data());
    require(count == windows.size(), "every window read is listed");
    for (uint32_t i = 0; i < count; i++) {
        const KwinScriptWindow& window = windows[i];
        const SWENTRY& entry = entries[i];
        require(entry.hswitch == i + 1 && entry.swctl.hwnd == i + 1,
                "an entry's handle is its place counted from 1");
        require(entry.swctl.idProcess == window.pid, "an entry's process is its window's");
        require(strcmp(entry.swctl.szSwtitle, window.title) == 0,
                "an entry's title is its window's");
        bool kind = window.kind == KIND_NORMAL || window.kind == KIND_DIALOG;
        bool skips = window.flags & (KWIN_SKIP_TASKBAR | KWIN_SKIP_SWITCHER);
        require(entry.swctl.fbJump == (kind && !skips ? SWL_JUMPABLE : SWL_NOTJUMPABLE),
                "jumpable: a normal window or dialog that skips neither bar nor switcher");
        require(entry.swctl.uchVisibility ==
                    (window.flags & KWIN_MINIMIZED ? SWL_INVISIBLE : SWL_VISIBLE),
                "invisible exactly when minimized");
    }
    return 0;
}
