// Fuzz target of the reading of sway's replies. Input: one JSON text, in a
// heap buffer of its exact size, read as every kind of reply. The tree's
// views must come in con id order with titles as title_decode makes them
// (valid UTF-8, NUL-terminated, at most MAXNAMEL bytes), the same on a
// second reading; only a text that is one object gives a tree; and
// nothing may leak, which libFuzzer's leak check sees.
#include <cstring>
#include <vector>

#include "platform/backends/sway/sway_json.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/json_text.h"

namespace {

bool same_views(const SwayView* a, const SwayView* b, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        if (a[i].id != b[i].id || a[i].pid != b[i].pid || a[i].scratchpad != b[i].scratchpad ||
            strcmp(a[i].title, b[i].title) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    char* json = heap_copy<char>(data, size);

    SwayView* views = nullptr;
    uint32_t count = 0;
    bool read = sway_tree_views(json, size, &views, &count);
    if (read) {
        size_t first = first_token(json, size);
        require(first < size && json[first] == '{', "only an object is a tree");
        for (uint32_t i = 0; i < count; i++) {
            const char* title = views[i].title;
            size_t length = strnlen(title, sizeof views[i].title);
            require(length <= MAXNAMEL, "a view's title is NUL-terminated within MAXNAMEL");
            require(valid_utf8(title, length), "a view's title is valid UTF-8");
            require(i == 0 || views[i - 1].id <= views[i].id, "views in con id order");
        }
        SwayView* again = nullptr;
        uint32_t again_count = 0;
        require(sway_tree_views(json, size, &again, &again_count) && again_count == count &&
                    same_views(views, again, count),
                "a second reading gives the same views");
        free(again);
        free(views);
    }

    uint32_t id = 42;
    bool facts[] = {
        sway_version_is_sway(json, size),     sway_command_succeeded(json, size),
        sway_subscribe_succeeded(json, size), sway_seats_focus_on(json, size, id),
        sway_event_focuses(json, size, id),
    };
    // A fact comes only from a reply that is an object, or for a command's
    // results and the seats an array.
    size_t first = first_token(json, size);
    for (int i = 0; i < 5; i++)
        if (facts[i])
            require(first < size && (json[first] == '{' || json[first] == '['),
                    "a fact only from an object or array");
    require(!(facts[0] && facts[1]), "a version reply is no command reply");
    delete[] json;
    return 0;
}
