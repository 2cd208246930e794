// Fuzz target of the reading of the GNOME Shell extension's List. Input:
// one JSON text, in a heap buffer of its exact size. A text read gives
// windows whose titles are as title_decode makes them (valid UTF-8,
// NUL-terminated, at most MAXNAMEL bytes) and whose kinds are kinds, the
// same on a second reading; only an array is read; a text refused leaves
// the caller's pointers as they were; nothing leaks (libFuzzer's leak
// check).
#include <cstdlib>
#include <cstring>

#include "platform/backends/gnome/gnome_list_json.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/json_text.h"

namespace {

bool same_windows(const GnomeWindow* a, const GnomeWindow* b, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        if (a[i].id != b[i].id || a[i].pid != b[i].pid || a[i].minimized != b[i].minimized ||
            a[i].skip_taskbar != b[i].skip_taskbar || a[i].kind != b[i].kind ||
            a[i].popup != b[i].popup ||
            strcmp(a[i].title, b[i].title) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* json = heap_copy<char>(data, size);
    GnomeWindow untouched{};
    GnomeWindow* windows = &untouched;
    uint32_t count = 7;
    if (gnome_windows_from_json(json, size, &windows, &count)) {
        size_t first = first_token(json, size);
        require(first < size && json[first] == '[', "only an array is a list");
        for (uint32_t i = 0; i < count; i++) {
            const char* title = windows[i].title;
            size_t length = strnlen(title, sizeof windows[i].title);
            require(length <= MAXNAMEL, "a title is NUL-terminated within MAXNAMEL");
            require(valid_utf8(title, length), "a title is valid UTF-8");
            require(windows[i].kind < KIND_COUNT &&
                        windows[i].popup == (windows[i].kind == KIND_OTHER),
                    "a kind is a kind, and a popup's none the list names");
        }
        GnomeWindow* again = nullptr;
        uint32_t again_count = 0;
        require(gnome_windows_from_json(json, size, &again, &again_count) &&
                    again_count == count && same_windows(windows, again, count),
                "a second reading gives the same windows");
        free(again);
        free(windows);
    } else {
        require(windows == &untouched && count == 7, "a refused text hands out nothing");
    }
    delete[] json;
    return 0;
}
