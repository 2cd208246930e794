// sway's replies read with yajl's event parser, one forward pass each: the
// callbacks keep what they need in a plain struct, and a callback that
// meets a value of the wrong shape stops the parse. Start reading at
// sway_tree_views.
#include "platform/backends/sway/sway_json.h"

#include <cstdlib>
#include <cstring>

#include <yajl/yajl_parse.h>

#include "platform/shared/entries/entry_list.h"
#include "platform/shared/text/title_decode.h"

namespace {

bool same(const unsigned char* text, size_t length, const char* word)
{
    return length == strlen(word) && memcmp(text, word, length) == 0;
}

// A number as yajl's lexer let it through (-?digits, then maybe a fraction
// and an exponent); false when it is no integer or does not fit.
bool read_unsigned(const char* text, size_t length, uint64_t* number)
{
    uint64_t value = 0;
    if (length == 0)
        return false;
    for (size_t i = 0; i < length; i++) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        unsigned digit = unsigned(text[i] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    *number = value;
    return true;
}

bool read_signed(const char* text, size_t length, int64_t* number)
{
    bool negative = length > 0 && text[0] == '-';
    uint64_t magnitude = 0;
    if (!read_unsigned(text + negative, length - negative, &magnitude) ||
        magnitude > uint64_t(INT64_MAX) + negative)
        return false;
    *number = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

// Runs the parse of json with callbacks over context: true when the text
// is one JSON value, nothing but blanks after it, and no callback refused.
// Strings are not checked for UTF-8: sway passes an Xwayland window's
// Latin-1 WM_NAME into its JSON as raw bytes, and title_decode takes such
// bytes as Latin-1.
bool parse(const char* json, size_t length, const yajl_callbacks* callbacks,
           void* context)
{
    yajl_handle handle = yajl_alloc(callbacks, nullptr, context);
    if (!handle)
        return false;
    yajl_config(handle, yajl_dont_validate_strings, 1);
    bool read = yajl_parse(handle, reinterpret_cast<const unsigned char*>(json),
                           length) == yajl_status_ok &&
        yajl_complete_parse(handle) == yajl_status_ok;
    yajl_free(handle);
    return read;
}

// ---- the tree

// Far deeper than any layout: a text nested deeper is refused.
constexpr uint32_t MAX_TREE_DEPTH = 256;

enum NodeType { NODE_OTHER, NODE_CON, NODE_WORKSPACE };

// What the value after a node's key is read for.
enum NodeField { FIELD_NONE, FIELD_OTHER, FIELD_ID, FIELD_PID, FIELD_NAME, FIELD_TYPE,
                 FIELD_CHILDREN, FIELD_PROPERTIES, FIELD_WINDOW_TYPE };

// sway's names of an Xwayland view's first window type (ipc-json.c).
const WindowKindName WINDOW_TYPES[] = {
    {"normal", KIND_NORMAL},     {"dialog", KIND_DIALOG},
    {"utility", KIND_UTILITY},   {"toolbar", KIND_TOOLBAR},
    {"splash", KIND_SPLASH},     {"menu", KIND_MENU},
    {"dropdown_menu", KIND_MENU}, {"popup_menu", KIND_MENU},
    {"tooltip", KIND_TOOLTIP},   {"notification", KIND_NOTIFICATION},
};

// What a node says of itself, gathered in whatever order its fields come.
struct NodeFacts {
    uint64_t id;
    int64_t pid;
    bool has_id;
    bool has_pid;
    bool scratchpad_name;  // named SWAY_SCRATCHPAD_NAME
    NodeType type;
    WindowKind kind;
    uint32_t first;  // the first view of its descendants
    char title[MAXNAMEL + 4];
};

// The walk's state between callbacks. nodes[0 .. depth-1] are the nodes
// open from the root down; all but the innermost are in a children array.
struct TreeRead {
    SwayView* views;
    uint32_t count;
    uint32_t room;
    uint32_t depth;
    uint32_t skipped;   // arrays and objects open inside a value passed over
    NodeField pending;  // the innermost node's last key, until its value
    bool in_children;   // the innermost node's children array is open
    bool in_properties;  // the innermost node's "window_properties" is open
    bool heard;         // a callback came since this was last cleared
    NodeFacts nodes[MAX_TREE_DEPTH + 1];
};

// A callback's context, noted as heard from: the parse moved past a token.
TreeRead* heard(void* context)
{
    auto* read = static_cast<TreeRead*>(context);
    read->heard = true;
    return read;
}

NodeFacts* innermost(TreeRead* read)
{
    return &read->nodes[read->depth - 1];
}

// What the value being read is for; each value takes its key once.
NodeField take_field(TreeRead* read)
{
    NodeField field = read->pending;
    read->pending = FIELD_NONE;
    return field;
}

// Outside a value passed over, a scalar can only be a node's field: at the
// root or as an element of a children array it is an error.
bool in_field(const TreeRead* read)
{
    return read->depth > 0 && !read->in_children;
}

int tree_null(void* context)
{
    auto* read = heard(context);
    if (read->skipped > 0)
        return 1;
    if (!in_field(read))
        return 0;
    NodeFacts* node = innermost(read);
    switch (take_field(read)) {
    case FIELD_OTHER:
    case FIELD_PROPERTIES:
    case FIELD_WINDOW_TYPE:
        return 1;
    case FIELD_PID:
        node->has_pid = false;
        return 1;
    case FIELD_NAME:
        node->title[0] = '\0';
        node->scratchpad_name = false;
        return 1;
    default:
        return 0;
    }
}

int tree_boolean(void* context, int)
{
    auto* read = heard(context);
    return read->skipped > 0 || (in_field(read) && take_field(read) == FIELD_OTHER);
}

int tree_number(void* context, const char* text, size_t length)
{
    auto* read = heard(context);
    if (read->skipped > 0)
        return 1;
    if (!in_field(read))
        return 0;
    NodeFacts* node = innermost(read);
    switch (take_field(read)) {
    case FIELD_OTHER:
        return 1;
    case FIELD_ID:
        node->has_id = read_unsigned(text, length, &node->id);
        return node->has_id;
    case FIELD_PID:
        node->has_pid = read_signed(text, length, &node->pid);
        return node->has_pid;
    default:
        return 0;
    }
}

int tree_string(void* context, const unsigned char* text, size_t length)
{
    auto* read = heard(context);
    if (read->skipped > 0)
        return 1;
    if (!in_field(read))
        return 0;
    NodeFacts* node = innermost(read);
    switch (take_field(read)) {
    case FIELD_OTHER:
        return 1;
    case FIELD_WINDOW_TYPE:
        node->kind = window_kind_named(WINDOW_TYPES, sizeof WINDOW_TYPES / sizeof WINDOW_TYPES[0],
                                       reinterpret_cast<const char*>(text), length,
                                       KIND_NORMAL);
        return 1;
    case FIELD_NAME: {
        // Decoded now: the text is yajl's only during the callback.
        uint32_t kept = length > UINT32_MAX ? UINT32_MAX : uint32_t(length);
        title_decode({NAME_UTF8, text, kept}, {NAME_ABSENT, nullptr, 0}, node->title);
        node->scratchpad_name = same(text, length, SWAY_SCRATCHPAD_NAME);
        return 1;
    }
    case FIELD_TYPE:
        if (same(text, length, "con") || same(text, length, "floating_con"))
            node->type = NODE_CON;
        else if (same(text, length, "workspace"))
            node->type = NODE_WORKSPACE;
        else
            node->type = NODE_OTHER;
        return 1;
    default:
        return 0;
    }
}

int tree_map_key(void* context, const unsigned char* key, size_t length)
{
    auto* read = heard(context);
    if (read->skipped > 0)
        return 1;
    if (read->in_properties)
        read->pending = same(key, length, "window_type") ? FIELD_WINDOW_TYPE : FIELD_OTHER;
    else if (same(key, length, "id"))
        read->pending = FIELD_ID;
    else if (same(key, length, "pid"))
        read->pending = FIELD_PID;
    else if (same(key, length, "name"))
        read->pending = FIELD_NAME;
    else if (same(key, length, "type"))
        read->pending = FIELD_TYPE;
    else if (same(key, length, "nodes") || same(key, length, "floating_nodes"))
        read->pending = FIELD_CHILDREN;
    else if (same(key, length, "window_properties"))
        read->pending = FIELD_PROPERTIES;
    else
        read->pending = FIELD_OTHER;
    return 1;
}

// The root, or a child in a children array: a node opens.
bool open_node(TreeRead* read)
{
    if (read->depth > MAX_TREE_DEPTH)
        return false;
    NodeFacts* node = &read->nodes[read->depth++];
    *node = NodeFacts{};
    node->first = read->count;
    read->in_children = false;
    return true;
}

// A map or an array opens as the value of a node's field: within a field
// kova skips, it is skipped too; as the field that kova reads in it
// (opens), the flag into is set; any other field's is skipped.
int field_value_start(TreeRead* read, NodeField opens, bool TreeRead::*into)
{
    NodeField field = take_field(read);
    if (field == opens) {
        read->*into = true;
        return 1;
    }
    if (field != FIELD_OTHER)
        return 0;
    read->skipped = 1;
    return 1;
}

int tree_start_map(void* context)
{
    auto* read = heard(context);
    if (read->skipped > 0) {
        read->skipped++;
        return 1;
    }
    if (read->depth == 0 || read->in_children)
        return open_node(read);
    return field_value_start(read, FIELD_PROPERTIES, &TreeRead::in_properties);
}

int tree_start_array(void* context)
{
    auto* read = heard(context);
    if (read->skipped > 0) {
        read->skipped++;
        return 1;
    }
    if (read->depth == 0 || read->in_children)
        return 0;
    return field_value_start(read, FIELD_CHILDREN, &TreeRead::in_children);
}

int tree_end_array(void* context)
{
    auto* read = heard(context);
    if (read->skipped > 0)
        read->skipped--;
    else
        read->in_children = false;
    return 1;
}

// Views past ENTRY_LIST_MAX are left out; the tree is still read whole.
bool append_view(TreeRead* read, const NodeFacts& node)
{
    if (read->count == ENTRY_LIST_MAX)
        return true;
    if (read->count == read->room) {
        uint32_t room = read->room ? 2 * read->room : 64;
        auto* views =
            static_cast<SwayView*>(realloc(read->views, size_t(room) * sizeof(SwayView)));
        if (!views)
            return false;
        read->views = views;
        read->room = room;
    }
    SwayView& view = read->views[read->count++];
    view.id = uint32_t(node.id);
    view.pid = node.pid > 0 && node.pid <= INT64_C(0xFFFFFFFF) ? uint32_t(node.pid) : 0;
    view.scratchpad = false;
    view.kind = node.kind;
    memcpy(view.title, node.title, sizeof view.title);
    return true;
}

// A node's views are appended after those of its descendants; a workspace
// learns it is the scratchpad only from its name, which may come after its
// nodes, so its views are marked once the whole node is read.
int tree_end_map(void* context)
{
    auto* read = heard(context);
    if (read->skipped > 0) {
        read->skipped--;
        return 1;
    }
    if (read->in_properties) {
        read->in_properties = false;
        return 1;
    }
    const NodeFacts& node = *innermost(read);
    if (node.type == NODE_WORKSPACE && node.scratchpad_name)
        for (uint32_t i = node.first; i < read->count; i++)
            read->views[i].scratchpad = true;
    if (node.type == NODE_CON && node.has_pid && node.has_id && node.id <= UINT32_MAX &&
        !append_view(read, node))
        return 0;
    read->depth--;
    read->in_children = read->depth > 0;
    return 1;
}

constexpr yajl_callbacks TREE_CALLBACKS = {
    tree_null,   tree_boolean,     nullptr,       nullptr,          tree_number,
    tree_string, tree_start_map,   tree_map_key,  tree_end_map,     tree_start_array,
    tree_end_array,
};

int by_id(const void* left, const void* right)
{
    uint32_t a = static_cast<const SwayView*>(left)->id;
    uint32_t b = static_cast<const SwayView*>(right)->id;
    return a < b ? -1 : a > b ? 1 : 0;
}

// ---- the small replies

// Each is read by one set of callbacks that knows where a value stands:
// its depth, and the keys that lead to it within the first two levels.

enum SmallReply { REPLY_VERSION, REPLY_COMMAND, REPLY_SUBSCRIBE, REPLY_SEATS, REPLY_EVENT };

enum SmallKey { KEY_OTHER, KEY_VARIANT, KEY_SUCCESS, KEY_FOCUS, KEY_CHANGE, KEY_CONTAINER,
                KEY_ID };

enum ValueKind { VALUE_NULL, VALUE_BOOLEAN, VALUE_NUMBER, VALUE_STRING, VALUE_MAP,
                 VALUE_ARRAY };

// A value as the callbacks pass it on: its kind and, for a scalar, its text
// (a boolean's truth in truth).
struct Value {
    ValueKind kind;
    const char* text;
    size_t length;
    bool truth;
};

struct SmallRead {
    SmallReply reply;
    uint32_t id;       // the view asked about
    uint32_t depth;    // arrays and objects open
    SmallKey keys[3];  // keys[d]: the last key of the object at depth d
    bool fact;         // the reply's answer, as far as read
    bool result;       // a command's current result succeeded
    uint32_t results;  // a command's results read
    bool focus_change; // an event's "change" is "focus"
};

bool value_is(const Value& value, const char* text)
{
    return value.kind == VALUE_STRING &&
        same(reinterpret_cast<const unsigned char*>(value.text), value.length, text);
}

bool value_is_id(const Value& value, uint32_t id, bool* is)
{
    uint64_t number = 0;
    if (value.kind != VALUE_NUMBER || !read_unsigned(value.text, value.length, &number))
        return false;
    *is = number == id;
    return true;
}

// Takes the value that comes at read's depth; false when its shape is not
// the reply's.
bool small_value(SmallRead* read, const Value& value)
{
    bool root_array = read->reply == REPLY_COMMAND || read->reply == REPLY_SEATS;
    if (read->depth == 0)
        return value.kind == (root_array ? VALUE_ARRAY : VALUE_MAP);
    if (read->depth == 1 && root_array) {
        read->result = false;
        return value.kind == VALUE_MAP;  // each result, each seat
    }
    SmallKey key = read->depth <= 2 ? read->keys[read->depth] : KEY_OTHER;
    switch (read->reply) {
    case REPLY_VERSION:
        if (read->depth == 1 && key == KEY_VARIANT) {
            read->fact = value_is(value, "sway");
            return value.kind == VALUE_STRING;
        }
        return true;
    case REPLY_SUBSCRIBE:
        if (read->depth == 1 && key == KEY_SUCCESS) {
            read->fact = value.truth;
            return value.kind == VALUE_BOOLEAN;
        }
        return true;
    case REPLY_COMMAND:
        if (read->depth == 2 && key == KEY_SUCCESS) {
            read->result = value.truth;
            return value.kind == VALUE_BOOLEAN;
        }
        return true;
    case REPLY_SEATS: {
        bool focused = false;
        if (read->depth == 2 && key == KEY_FOCUS) {
            if (!value_is_id(value, read->id, &focused))
                return false;
            read->fact = read->fact || focused;
        }
        return true;
    }
    case REPLY_EVENT:
        if (read->depth == 1 && key == KEY_CHANGE) {
            read->focus_change = value_is(value, "focus");
            return value.kind == VALUE_STRING;
        }
        if (read->depth == 1 && key == KEY_CONTAINER)
            return value.kind == VALUE_MAP;
        if (read->depth == 2 && read->keys[1] == KEY_CONTAINER && key == KEY_ID)
            return value_is_id(value, read->id, &read->fact);
        return true;
    }
    return false;
}

bool small_open(SmallRead* read, ValueKind kind)
{
    if (!small_value(read, {kind, nullptr, 0, false}))
        return false;
    read->depth++;
    if (read->depth <= 2)
        read->keys[read->depth] = KEY_OTHER;  // an array's elements have none
    return true;
}

int small_null(void* context)
{
    return small_value(static_cast<SmallRead*>(context), {VALUE_NULL, nullptr, 0, false});
}

int small_boolean(void* context, int truth)
{
    return small_value(static_cast<SmallRead*>(context),
                       {VALUE_BOOLEAN, nullptr, 0, truth != 0});
}

int small_number(void* context, const char* text, size_t length)
{
    return small_value(static_cast<SmallRead*>(context), {VALUE_NUMBER, text, length, false});
}

int small_string(void* context, const unsigned char* text, size_t length)
{
    return small_value(static_cast<SmallRead*>(context),
                       {VALUE_STRING, reinterpret_cast<const char*>(text), length, false});
}

int small_start_map(void* context)
{
    return small_open(static_cast<SmallRead*>(context), VALUE_MAP);
}

int small_start_array(void* context)
{
    return small_open(static_cast<SmallRead*>(context), VALUE_ARRAY);
}

int small_map_key(void* context, const unsigned char* key, size_t length)
{
    auto* read = static_cast<SmallRead*>(context);
    if (read->depth > 2)
        return 1;
    SmallKey known = KEY_OTHER;
    if (same(key, length, "variant"))
        known = KEY_VARIANT;
    else if (same(key, length, "success"))
        known = KEY_SUCCESS;
    else if (same(key, length, "focus"))
        known = KEY_FOCUS;
    else if (same(key, length, "change"))
        known = KEY_CHANGE;
    else if (same(key, length, "container"))
        known = KEY_CONTAINER;
    else if (same(key, length, "id"))
        known = KEY_ID;
    read->keys[read->depth] = known;
    return 1;
}

// The end of an array or object; a command's result is counted as it ends.
int small_end(void* context)
{
    auto* read = static_cast<SmallRead*>(context);
    if (read->reply == REPLY_COMMAND && read->depth == 2) {
        read->fact = (read->results == 0 || read->fact) && read->result;
        read->results++;
    }
    read->depth--;
    return 1;
}

constexpr yajl_callbacks SMALL_CALLBACKS = {
    small_null,   small_boolean,   nullptr,       nullptr,    small_number,
    small_string, small_start_map, small_map_key, small_end,  small_start_array,
    small_end,
};

bool read_small(SmallReply reply, const char* json, size_t length, uint32_t id)
{
    SmallRead read{};
    read.reply = reply;
    read.id = id;
    return parse(json, length, &SMALL_CALLBACKS, &read) && read.fact &&
        (reply != REPLY_EVENT || read.focus_change);
}

}  // namespace

// What a tree read holds between its chunks.
struct SwayTreeRead {
    yajl_handle parser;
    size_t silent;  // bytes fed since the last chunk that a callback came in
    bool failed;
    TreeRead read;
};

SwayTreeRead* sway_tree_read_start()
{
    // The open nodes take some 27 KB: too much for a small thread's stack.
    auto* tree = static_cast<SwayTreeRead*>(calloc(1, sizeof(SwayTreeRead)));
    if (!tree)
        return nullptr;
    tree->parser = yajl_alloc(&TREE_CALLBACKS, nullptr, &tree->read);
    if (!tree->parser) {
        free(tree);
        return nullptr;
    }
    // Strings are not checked for UTF-8, as parse() says.
    yajl_config(tree->parser, yajl_dont_validate_strings, 1);
    return tree;
}

bool sway_tree_read_more(SwayTreeRead* tree, const char* json, size_t length)
{
    if (tree->failed)
        return false;
    // yajl holds a token that goes on past a chunk until it ends: between
    // two callbacks lies at most one token, so a run of chunks that no
    // callback came in bounds what it holds.
    tree->read.heard = false;
    tree->failed = yajl_parse(tree->parser, reinterpret_cast<const unsigned char*>(json),
                              length) != yajl_status_ok;
    tree->silent = tree->read.heard ? 0 : tree->silent + length;
    if (tree->silent > SWAY_TOKEN_MAX)
        tree->failed = true;
    return !tree->failed;
}

void sway_tree_read_stop(SwayTreeRead* tree)
{
    yajl_free(tree->parser);
    free(tree->read.views);
    free(tree);
}

bool sway_tree_read_end(SwayTreeRead* tree, SwayView** views, uint32_t* count)
{
    bool parsed = !tree->failed && yajl_complete_parse(tree->parser) == yajl_status_ok;
    SwayView* found = tree->read.views;
    uint32_t found_count = tree->read.count;
    tree->read.views = nullptr;
    sway_tree_read_stop(tree);
    if (!parsed) {
        free(found);
        return false;
    }
    if (found_count > 1)
        qsort(found, found_count, sizeof(SwayView), by_id);
    *views = found;
    *count = found_count;
    return true;
}

bool sway_tree_views(const char* json, size_t length, SwayView** views,
                     uint32_t* count)
{
    SwayTreeRead* tree = sway_tree_read_start();
    if (!tree)
        return false;
    sway_tree_read_more(tree, json, length);
    return sway_tree_read_end(tree, views, count);
}

bool sway_version_is_sway(const char* json, size_t length)
{
    return read_small(REPLY_VERSION, json, length, 0);
}

bool sway_command_succeeded(const char* json, size_t length)
{
    return read_small(REPLY_COMMAND, json, length, 0);
}

bool sway_subscribe_succeeded(const char* json, size_t length)
{
    return read_small(REPLY_SUBSCRIBE, json, length, 0);
}

bool sway_seats_focus_on(const char* json, size_t length, uint32_t id)
{
    return read_small(REPLY_SEATS, json, length, id);
}

bool sway_event_focuses(const char* json, size_t length, uint32_t id)
{
    return read_small(REPLY_EVENT, json, length, id);
}
