// The extension's List read with yajl's event parser in one forward pass:
// each callback checks that its value is the one the record's next field
// takes, and stops the parse when it is not.
#include "platform/backends/gnome/gnome_list_json.h"

#include <cstdlib>
#include <cstring>

#include <yajl/yajl_parse.h>

#include "platform/shared/entries/entry_list.h"
#include "platform/shared/text/title_decode.h"

namespace {

// A window's fields in the order the extension writes them.
enum Field { ID, TITLE, PID, MINIMIZED, SKIP_TASKBAR, TYPE, FOCUSED, FIELDS };

// Where the parse is: outside the list, in it, or in a window's record.
enum Depth { OUTSIDE, IN_LIST, IN_WINDOW };

struct ListRead {
    GnomeWindow* windows;
    uint32_t count;
    uint32_t room;
    Depth depth;
    int field;    // the next field of windows[count - 1]
    bool listed;  // the list began (and, OUTSIDE again, ended)
    // Past ENTRY_LIST_MAX a window's record is still read, into spare,
    // and left out.
    bool past_cap;
    GnomeWindow spare;
};

constexpr NameProperty NO_NAME = {NAME_ABSENT, nullptr, 0};

// The value for the next field is a kind; moves on to the field after it.
bool next_field_is(ListRead* read, Field field)
{
    if (read->depth != IN_WINDOW || read->field != field)
        return false;
    read->field++;
    return true;
}

GnomeWindow* window_read(ListRead* read)
{
    return read->past_cap ? &read->spare : &read->windows[read->count - 1];
}

int on_integer(void* context, long long value)
{
    auto* read = static_cast<ListRead*>(context);
    int field = read->field;
    if ((field != ID && field != PID) || !next_field_is(read, Field(field)) || value < 0 ||
        value > UINT32_MAX)
        return 0;
    (field == ID ? window_read(read)->id : window_read(read)->pid) = uint32_t(value);
    return 1;
}

int on_boolean(void* context, int value)
{
    auto* read = static_cast<ListRead*>(context);
    int field = read->field;
    if ((field != MINIMIZED && field != SKIP_TASKBAR && field != FOCUSED) ||
        !next_field_is(read, Field(field)))
        return 0;
    if (field == MINIMIZED)
        window_read(read)->minimized = value != 0;
    else if (field == SKIP_TASKBAR)
        window_read(read)->skip_taskbar = value != 0;
    return 1;
}

int on_string(void* context, const unsigned char* text, size_t length)
{
    auto* read = static_cast<ListRead*>(context);
    int field = read->field;
    if ((field != TITLE && field != TYPE) || !next_field_is(read, Field(field)))
        return 0;
    // A title ends at a NUL, as it would in the shell's C strings.
    length = strnlen(reinterpret_cast<const char*>(text), length);
    if (field == TITLE) {
        // yajl checked the UTF-8; title_decode cuts it to size.
        NameProperty name = {NAME_UTF8, text,
                             uint32_t(length < MAXNAMEL + 4 ? length : MAXNAMEL + 4)};
        title_decode(name, NO_NAME, window_read(read)->title);
        return 1;
    }
    char type[32] = {};
    if (length < sizeof type)
        memcpy(type, text, length);
    // A name too long for any type mutter has is one this code does not know.
    GnomeWindow* window = window_read(read);
    window->popup = !gnome_window_kind(type, &window->kind);
    return 1;
}

int on_start_array(void* context)
{
    auto* read = static_cast<ListRead*>(context);
    if (read->depth == OUTSIDE) {
        read->depth = IN_LIST;
        read->listed = true;
        return 1;
    }
    if (read->depth != IN_LIST)
        return 0;
    read->past_cap = read->count == ENTRY_LIST_MAX;
    if (read->past_cap) {
        read->spare = {};
    } else if (read->count == read->room) {
        uint32_t grown = read->room ? 2 * read->room : 16;
        auto* bigger = static_cast<GnomeWindow*>(
            realloc(read->windows, size_t(grown) * sizeof(GnomeWindow)));
        if (!bigger)
            return 0;
        read->windows = bigger;
        read->room = grown;
    }
    if (!read->past_cap)
        read->windows[read->count++] = {};
    read->depth = IN_WINDOW;
    read->field = ID;
    return 1;
}

int on_end_array(void* context)
{
    auto* read = static_cast<ListRead*>(context);
    if (read->depth == IN_WINDOW && read->field == FIELDS) {
        read->depth = IN_LIST;
        return 1;
    }
    if (read->depth != IN_LIST)
        return 0;
    read->depth = OUTSIDE;
    return 1;
}

// Nulls, fractions and objects are in no record. (yajl lets through any
// value whose callback is null.)
int on_null(void*)
{
    return 0;
}

int on_double(void*, double)
{
    return 0;
}

int on_map(void*)
{
    return 0;
}

int on_map_key(void*, const unsigned char*, size_t)
{
    return 0;
}

const yajl_callbacks LIST_CALLBACKS = {
    on_null, on_boolean, on_integer, on_double, nullptr,  // numbers: integer or double
    on_string, on_map, on_map_key, on_map, on_start_array, on_end_array,
};

}  // namespace

bool gnome_windows_from_json(const char* json, size_t length, GnomeWindow** windows,
                             uint32_t* count)
{
    ListRead read = {};
    yajl_handle handle = yajl_alloc(&LIST_CALLBACKS, nullptr, &read);
    bool parsed = handle &&
        yajl_parse(handle, reinterpret_cast<const unsigned char*>(json), length) ==
            yajl_status_ok &&
        yajl_complete_parse(handle) == yajl_status_ok && read.listed &&
        read.depth == OUTSIDE;
    if (handle)
        yajl_free(handle);
    if (!parsed) {
        free(read.windows);
        return false;
    }
    *windows = read.windows;
    *count = read.count;
    return true;
}
