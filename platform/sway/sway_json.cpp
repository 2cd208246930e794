// sway's replies read with simdjson's on-demand parser, one forward pass
// each, with error codes and no exceptions. Start reading at
// sway_tree_views.
#define SIMDJSON_EXCEPTIONS 0
#include "platform/sway/sway_json.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include <simdjson.h>

#include "platform/sway/sway_utf8_repair.h"
#include "platform/text/title_decode.h"

namespace {

namespace od = simdjson::ondemand;
using simdjson::error_code;
using simdjson::SUCCESS;

static_assert(SWAY_JSON_PADDING >= simdjson::SIMDJSON_PADDING);

// The text a parse reads: the caller's bytes when they are valid UTF-8,
// else a repaired copy that the text owns.
struct JsonText {
    const char* bytes;
    size_t length;
    char* owned;
};

bool text_open(const char* json, size_t length, JsonText* text)
{
    *text = {json, length, nullptr};
    if (simdjson::validate_utf8(json, length))
        return true;
    text->owned = sway_utf8_repair(json, length, SWAY_JSON_PADDING, &text->length);
    text->bytes = text->owned;
    return text->owned != nullptr;
}

// One document being read: parse_open, then the reads, then parse_close.
struct Parse {
    JsonText text;
    od::parser parser;
    od::document document;
};

error_code parse_open(Parse* parse, const char* json, size_t length)
{
    if (!text_open(json, length, &parse->text))
        return simdjson::MEMALLOC;
    const JsonText& text = parse->text;
    return parse->parser.iterate(text.bytes, text.length, text.length + SWAY_JSON_PADDING)
        .get(parse->document);
}

// Whether the reads succeeded and nothing but blanks follows the
// document's value; releases the repaired copy.
bool parse_close(Parse* parse, error_code error)
{
    bool read = !error &&
        parse->document.current_location().error() == simdjson::OUT_OF_BOUNDS;
    free(parse->text.owned);
    parse->text.owned = nullptr;
    return read;
}

// ---- the tree

// Far deeper than any layout; the walk recurses once a level, and may run
// on an interpreter's thread with a small stack.
constexpr uint32_t MAX_TREE_DEPTH = 256;

enum NodeType { NODE_OTHER, NODE_CON, NODE_WORKSPACE };

// What a node says of itself, gathered in whatever order its fields come.
struct NodeFacts {
    uint64_t id;
    bool has_id;
    int64_t pid;
    bool has_pid;
    std::string_view name;  // valid while the document is
    NodeType type;
};

struct TreeWalk {
    SwayView* views;
    uint32_t count;
    uint32_t room;
    uint32_t depth;  // of the node being read
};

error_code walk_node(od::object node, TreeWalk* walk);

error_code walk_children(od::value value, TreeWalk* walk)
{
    od::array children;
    error_code error = value.get_array().get(children);
    if (error)
        return error;
    if (++walk->depth > MAX_TREE_DEPTH)
        return simdjson::DEPTH_ERROR;
    for (auto child : children) {
        od::object object;
        error = child.get_object().get(object);
        if (!error)
            error = walk_node(object, walk);
        if (error)
            return error;
    }
    walk->depth--;
    return SUCCESS;
}

error_code read_type(od::value value, NodeType* type)
{
    std::string_view text;
    error_code error = value.get_string().get(text);
    if (text == "con" || text == "floating_con")
        *type = NODE_CON;
    else if (text == "workspace")
        *type = NODE_WORKSPACE;
    return error;
}

// A null is absent: *present stays false.
error_code read_nullable_string(od::value value, std::string_view* text, bool* present)
{
    bool null = false;
    error_code error = value.is_null().get(null);
    if (!error && !null) {
        error = value.get_string().get(*text);
        *present = true;
    }
    return error;
}

error_code read_nullable_int(od::value value, int64_t* number, bool* present)
{
    bool null = false;
    error_code error = value.is_null().get(null);
    if (!error && !null) {
        error = value.get_int64().get(*number);
        *present = true;
    }
    return error;
}

error_code read_field(od::field field, NodeFacts* facts, TreeWalk* walk)
{
    // Keys are compared as they stand in the text: sway escapes none of
    // the letters of the keys read here, and not unescaping the keys
    // passed over halves the time of the walk.
    od::raw_json_string key = field.key();
    od::value value = field.value();
    bool named = false;
    if (key == "id") {
        facts->has_id = true;
        return value.get_uint64().get(facts->id);
    }
    if (key == "pid")
        return read_nullable_int(value, &facts->pid, &facts->has_pid);
    if (key == "name")
        return read_nullable_string(value, &facts->name, &named);
    if (key == "type")
        return read_type(value, &facts->type);
    if (key == "nodes" || key == "floating_nodes")
        return walk_children(value, walk);
    return SUCCESS;  // passed over unread
}

bool append_view(TreeWalk* walk, const NodeFacts& facts)
{
    if (walk->count == walk->room) {
        uint32_t room = walk->room ? 2 * walk->room : 64;
        auto* views =
            static_cast<SwayView*>(realloc(walk->views, size_t(room) * sizeof(SwayView)));
        if (!views)
            return false;
        walk->views = views;
        walk->room = room;
    }
    SwayView& view = walk->views[walk->count++];
    view.id = uint32_t(facts.id);
    view.pid = facts.pid > 0 && facts.pid <= INT64_C(0xFFFFFFFF) ? uint32_t(facts.pid) : 0;
    view.scratchpad = false;
    NameProperty name{NAME_UTF8, reinterpret_cast<const uint8_t*>(facts.name.data()),
                      uint32_t(facts.name.size())};
    title_decode(name, {NAME_ABSENT, nullptr, 0}, view.title);
    return true;
}

// A node's views are appended after those of its descendants; a workspace
// learns it is the scratchpad only from its name, which may come after its
// nodes, so its views are marked once the whole node is read.
error_code walk_node(od::object node, TreeWalk* walk)
{
    uint32_t first = walk->count;
    NodeFacts facts{};
    for (auto field : node) {
        od::field read;
        error_code error = std::move(field).get(read);
        if (!error)
            error = read_field(std::move(read), &facts, walk);
        if (error)
            return error;
    }
    if (facts.type == NODE_WORKSPACE && facts.name == SWAY_SCRATCHPAD_NAME)
        for (uint32_t i = first; i < walk->count; i++)
            walk->views[i].scratchpad = true;
    if (facts.type == NODE_CON && facts.has_pid && facts.has_id &&
        facts.id <= UINT32_MAX && !append_view(walk, facts))
        return simdjson::MEMALLOC;
    return SUCCESS;
}

int by_id(const void* left, const void* right)
{
    uint32_t a = static_cast<const SwayView*>(left)->id;
    uint32_t b = static_cast<const SwayView*>(right)->id;
    return a < b ? -1 : a > b ? 1 : 0;
}

// ---- the small replies

// The value of the object's field named key, for reader; the other fields
// are passed over. Every field is walked, so that the document is read to
// its end.
template <typename Reader>
error_code read_key(od::object object, std::string_view key, Reader reader)
{
    for (auto field : object) {
        od::field read;
        error_code error = std::move(field).get(read);
        if (!error && read.key() == key)
            error = reader(read.value());
        if (error)
            return error;
    }
    return SUCCESS;
}

error_code read_true(od::object object, std::string_view key, bool* truth)
{
    return read_key(object, key, [truth](od::value value) {
        return value.get_bool().get(*truth);
    });
}

error_code read_id_is(od::object object, std::string_view key, uint32_t id, bool* is)
{
    return read_key(object, key, [id, is](od::value value) {
        uint64_t number = 0;
        error_code error = value.get_uint64().get(number);
        *is = !error && number == id;
        return error;
    });
}

error_code read_string_is(od::object object, std::string_view key,
                          std::string_view expected, bool* is)
{
    return read_key(object, key, [expected, is](od::value value) {
        std::string_view text;
        error_code error = value.get_string().get(text);
        *is = !error && text == expected;
        return error;
    });
}

}  // namespace

bool sway_tree_views(const char* json, size_t length, SwayView** views,
                     uint32_t* count)
{
    TreeWalk walk{nullptr, 0, 0, 0};
    Parse parse;
    od::object root;
    error_code error = parse_open(&parse, json, length);
    if (!error)
        error = parse.document.get_object().get(root);
    if (!error)
        error = walk_node(root, &walk);
    if (!parse_close(&parse, error)) {
        free(walk.views);
        return false;
    }
    if (walk.count > 1)
        qsort(walk.views, walk.count, sizeof(SwayView), by_id);
    *views = walk.views;
    *count = walk.count;
    return true;
}

bool sway_version_is_sway(const char* json, size_t length)
{
    Parse parse;
    od::object root;
    bool sway = false;
    error_code error = parse_open(&parse, json, length);
    if (!error)
        error = parse.document.get_object().get(root);
    if (!error)
        error = read_string_is(root, "variant", "sway", &sway);
    return parse_close(&parse, error) && sway;
}

bool sway_command_succeeded(const char* json, size_t length)
{
    Parse parse;
    od::array results;
    bool all = true;
    uint32_t count = 0;
    error_code error = parse_open(&parse, json, length);
    if (!error)
        error = parse.document.get_array().get(results);
    if (!error) {
        for (auto result : results) {
            od::object object;
            bool success = false;
            error = result.get_object().get(object);
            if (!error)
                error = read_true(object, "success", &success);
            if (error)
                break;
            all = all && success;
            count++;
        }
    }
    return parse_close(&parse, error) && all && count > 0;
}

bool sway_subscribe_succeeded(const char* json, size_t length)
{
    Parse parse;
    od::object root;
    bool success = false;
    error_code error = parse_open(&parse, json, length);
    if (!error)
        error = parse.document.get_object().get(root);
    if (!error)
        error = read_true(root, "success", &success);
    return parse_close(&parse, error) && success;
}

bool sway_seats_focus_on(const char* json, size_t length, uint32_t id)
{
    Parse parse;
    od::array seats;
    bool any = false;
    error_code error = parse_open(&parse, json, length);
    if (!error)
        error = parse.document.get_array().get(seats);
    if (!error) {
        for (auto seat : seats) {
            od::object object;
            bool focused = false;
            error = seat.get_object().get(object);
            if (!error)
                error = read_id_is(object, "focus", id, &focused);
            if (error)
                break;
            any = any || focused;
        }
    }
    return parse_close(&parse, error) && any;
}

bool sway_event_focuses(const char* json, size_t length, uint32_t id)
{
    Parse parse;
    od::object root;
    bool focus_change = false;
    bool names = false;
    error_code error = parse_open(&parse, json, length);
    if (!error)
        error = parse.document.get_object().get(root);
    if (error)
        return parse_close(&parse, error);
    for (auto field : root) {
        od::field read;
        error = std::move(field).get(read);
        if (error)
            break;
        od::raw_json_string key = read.key();
        std::string_view change;
        od::object container;
        if (key == "change") {
            error = read.value().get_string().get(change);
            focus_change = change == "focus";
        } else if (key == "container") {
            error = read.value().get_object().get(container);
            if (!error)
                error = read_id_is(container, "id", id, &names);
        }
        if (error)
            break;
    }
    return parse_close(&parse, error) && focus_change && names;
}
