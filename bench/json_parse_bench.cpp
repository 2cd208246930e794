// kova_json_bench: the time to read the views of a sway GET_TREE reply, by
// the sway backend's parser (sway_tree_views, on yajl) beside simdjson's
// on-demand parser and json-c doing the same job, on a generated tree of
// 1000 views shaped like sway's own output (about a megabyte). Printed per
// parse, for a tree of valid UTF-8 and for one with a raw Latin-1 title,
// which simdjson refuses unless given a repaired copy first.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Builds one synthetic GET_TREE text twice, with and without malformed title bytes, and has three
// parsers turn each into a list of SwayView. Before any timing, bench_tree renders the three lists
// as text and requires them to be equal and to hold VIEWS entries, so the printed times are for
// equal work. Each reader ends with views in id order, since the comparison is by position.
// simdjson is built without exceptions here, so its results are unpacked with get() and errors
// travel back as return values.
#define SIMDJSON_EXCEPTIONS 0
#include <json-c/json.h>
#include <simdjson.h>

#include "platform/backends/sway/sway_json.h"
#include "platform/shared/text/title_decode.h"
#include "platform/shared/text/utf8_character.h"

namespace {

constexpr int VIEWS = 1000;
constexpr int OUTPUTS = 2;
constexpr int WORKSPACES_PER_OUTPUT = 10;
// 1000 / (2 * 10) gives 50. The division has to come out even: a remainder would leave the tree
// short of VIEWS and bench_tree would reject it.
constexpr int VIEWS_PER_WORKSPACE = VIEWS / (OUTPUTS * WORKSPACES_PER_OUTPUT);
constexpr int VIEWS_PER_SPLIT = 9;
// Taken from the end of the numbering, so indexes 990 to 999 go to the scratchpad and the last
// workspace is left with 40 views.
constexpr int SCRATCHPAD_VIEWS = 10;
// At least one run is needed, because time_runs indexes the sorted results without checking for an
// empty list.
constexpr int RUNS = 60;

// The monotonic clock does not jump when the wall clock is set, so the difference of two readings
// is a true duration.
double now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// ---- a tree as sway writes it: json-c's spaced form, every field of 1.7

std::string rect(const char* name, int x, int y, int width, int height)
{
    char text[160];
    snprintf(text, sizeof text,
             "\"%s\": { \"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d }", name, x,
             y, width, height);
    return text;
}

// Writes the fields all node kinds share and leaves the object open after a trailing comma. The
// caller must add at least one more field and the closing brace, or the JSON is malformed.
std::string node_head(long id, const char* type, const char* layout, int x, int width)
{
    return "{ \"id\": " + std::to_string(id) + ", \"type\": \"" + type +
        "\", \"orientation\": \"none\", \"percent\": 0.11111111111111110, "
        "\"urgent\": false, \"marks\": [ ], \"focused\": false, \"layout\": \"" +
        layout + "\", \"border\": \"normal\", \"current_border_width\": 2, " +
        rect("rect", x, 25, width, 695) + ", " + rect("deco_rect", x, 0, width, 25) +
        ", " + rect("window_rect", 2, 0, width - 4, 693) + ", " +
        rect("geometry", 0, 0, 700, 500) + ", ";
}

// One leaf of the tree. Titles are pasted in unescaped, so they must hold no quote, backslash or
// control character. The e-acute in the editor titles is well-formed UTF-8, which means the valid
// tree is not pure ASCII either.
std::string view_json(long id, int index, bool raw_latin1)
{
    // Indexes 3, 7, 11 and so on get a window number, a null app_id and window_properties, which
    // repeats the title; the others get null for the window and an app_id.
    bool xwayland = index % 4 == 3;
    std::string title = index % 3 == 0
        ? "Mail - Inbox (" + std::to_string(index) + " unread) - Thunderbird"
        : index % 3 == 1 ? "Editor - ~/src/project/module_" + std::to_string(index) +
                "/notes_caf\xc3\xa9.txt"
                         : "Terminal " + std::to_string(index) + " - foot";
    // 0xE9 announces a three-byte UTF-8 character, but a "t" follows the first one and the closing
    // quote the second, so neither is well formed.
    if (raw_latin1)
        title += " \xe9t\xe9";  // an Xwayland WM_NAME in Latin-1
    std::string text = node_head(id, "con", "none", 100 * (index % 9), 140) +
        "\"name\": \"" + title + "\", \"window\": " +
        (xwayland ? std::to_string(4194304 + index) : "null") +
        ", \"nodes\": [ ], \"floating_nodes\": [ ], \"focus\": [ ], "
        "\"fullscreen_mode\": 0, \"sticky\": false, \"pid\": " +
        std::to_string(20000 + index) + ", \"app_id\": " +
        (xwayland ? "null" : "\"foot\"") +
        ", \"visible\": false, \"max_render_time\": 0, \"shell\": \"" +
        (xwayland ? "xwayland" : "xdg_shell") +
        "\", \"inhibit_idle\": false, \"idle_inhibitors\": { \"user\": \"none\", "
        "\"application\": \"none\" }";
    if (xwayland)
        text += ", \"window_properties\": { \"class\": \"XTerm\", \"instance\": "
                "\"xterm\", \"title\": \"" + title +
            "\", \"transient_for\": null, \"window_type\": \"normal\" }";
    return text + " }";
}

// A split container has type "con" just like a view, but no pid field. That absence is what keeps
// the simdjson and json-c walks from counting it as a view.
std::string container_json(long id, const char* type, const std::string& nodes)
{
    return node_head(id, type, "splitv", 0, 640) +
        "\"name\": null, \"window\": null, \"nodes\": [ " + nodes +
        " ], \"floating_nodes\": [ ], \"focus\": [ ], \"fullscreen_mode\": 0, "
        "\"sticky\": false }";
}

std::string workspace_json(long id, const std::string& name, const std::string& nodes,
                           const std::string& floating)
{
    return node_head(id, "workspace", "splith", 0, 1280) + "\"name\": \"" + name +
        "\", \"window\": null, \"nodes\": [ " + nodes + " ], \"floating_nodes\": [ " +
        floating + " ], \"focus\": [ ], \"fullscreen_mode\": 1, \"sticky\": false, "
        "\"num\": 1, \"output\": \"HEADLESS-1\", \"representation\": \"V[foot foot]\" }";
}

std::string output_json(long id, const std::string& name, const std::string& nodes)
{
    return node_head(id, "output", "output", 0, 1280) + "\"name\": \"" + name +
        "\", \"window\": null, \"nodes\": [ " + nodes +
        " ], \"floating_nodes\": [ ], \"focus\": [ ], \"fullscreen_mode\": 0, "
        "\"sticky\": false, \"active\": true, \"make\": \"headless\", \"model\": "
        "\"headless\", \"serial\": \"\", \"scale\": 1.0, \"current_workspace\": \"1\" }";
}

// Views get their ids in creation order, which the layout does not follow:
// the ids are a shuffle of 1000..1999 over the layout.
long view_id(int index)
{
    // 7919 shares no factor with 1000, so each index below VIEWS gets its own id: 0 gives 1000, 1
    // gives 1919, 2 gives 1838. A VIEWS value that is a multiple of 7919 would produce duplicates,
    // and sorting by id would no longer fix the order.
    return 1000 + (index * 7919L) % VIEWS;
}

// Fills the workspaces in index order and nests the text from the inside out, since a node's
// children must be complete before its own text can be written. Container, workspace and output
// ids count up from 10000, clear of the view ids.
std::string tree_json(bool raw_latin1)
{
    long next_id = 10000;  // containers and workspaces
    std::string outputs;
    std::string scratch;
    int index = 0;
    for (int o = 0; o < OUTPUTS; o++) {
        std::string workspaces;
        for (int w = 0; w < WORKSPACES_PER_OUTPUT; w++) {
            std::string tiled, split, floating;
            for (int k = 0; k < VIEWS_PER_WORKSPACE; k++, index++) {
                // Index 500 is not an Xwayland view, so its title is written once and the raw
                // bytes occur in a single place.
                std::string view = view_json(view_id(index), index, raw_latin1 && index == 500);
                // Tested before the floating case: in the last workspace the final ten views go to
                // the scratchpad, and none of them is left to float.
                if (index >= VIEWS - SCRATCHPAD_VIEWS) {
                    scratch += (scratch.empty() ? "" : ", ") + view;
                } else if (k >= VIEWS_PER_WORKSPACE - 5) {
                    floating += (floating.empty() ? "" : ", ") + view;
                } else {
                    split += (split.empty() ? "" : ", ") + view;
                    // An ordinary workspace has 45 tiled views, which close exactly five
                    // containers of nine.
                    if ((k + 1) % VIEWS_PER_SPLIT == 0) {
                        tiled += (tiled.empty() ? "" : ", ") +
                            container_json(next_id++, "con", split);
                        split.clear();
                    }
                }
            }
            // Needed for the last workspace: its 40 views close four containers of nine and leave
            // four over, which would otherwise be dropped from the tree.
            if (!split.empty())
                tiled += (tiled.empty() ? "" : ", ") + container_json(next_id++, "con", split);
            workspaces += (workspaces.empty() ? "" : ", ") +
                workspace_json(next_id++, std::to_string(o * 10 + w + 1), tiled, floating);
        }
        // The leading comma is unconditional because the "__i3" output is always written before
        // these in the root's nodes.
        outputs += ", " + output_json(next_id++, "HEADLESS-" + std::to_string(o + 1),
                                      workspaces);
    }
    std::string root = node_head(1, "root", "splith", 0, 2560) +
        "\"name\": \"root\", \"window\": null, \"nodes\": [ " +
        output_json(2147483647, "__i3",
                    workspace_json(2147483646, SWAY_SCRATCHPAD_NAME, "", scratch)) +
        outputs + " ], \"floating_nodes\": [ ], \"focus\": [ ], \"fullscreen_mode\": 0, "
                  "\"sticky\": false }";
    return root;
}

// ---- the same job by simdjson's on-demand parser, one forward pass

namespace od = simdjson::ondemand;
using simdjson::error_code;

// simdjson refuses any text that is not valid UTF-8: such a text is read
// from a copy with each byte that starts no well-formed character taken as
// Latin-1, ASCII runs copied whole.
std::string latin1_repaired(const char* json, size_t size)
{
    std::string text;
    text.reserve(size + 64);
    auto* bytes = reinterpret_cast<const uint8_t*>(json);
    size_t i = 0;
    while (i < size) {
        // Most of the text is ASCII, so whole runs are appended at once and the character check is
        // made only at bytes of 0x80 and above.
        size_t run = i;
        while (run < size && bytes[run] < 0x80)
            run++;
        text.append(json + i, run - i);
        i = run;
        if (i == size)
            break;
        // A length of 0 means no well-formed character starts here. Exactly one byte is then
        // consumed, so the loop always advances and the next byte is judged afresh: E9 74 E9
        // becomes C3 A9 74 C3 A9.
        uint32_t length = utf8_character_length(bytes + i, size - i);
        if (length > 0) {
            text.append(json + i, length);
            i += length;
        } else {
            uint8_t pair[2];
            latin1_to_utf8(bytes[i++], pair);
            text.append(reinterpret_cast<const char*>(pair), 2);
        }
    }
    return text;
}

// What one node's fields have yielded so far. The string views do not own their text: they point
// into the parser's string buffer and must be used before the parser reads another document.
struct SimdNode {
    uint64_t id = 0;
    bool has_id = false;
    int64_t pid = 0;
    bool has_pid = false;
    std::string_view name;
    std::string_view type;
};

// Declared ahead because simd_walk, simd_field and simd_children call one another in a circle, one
// turn per level of the tree.
error_code simd_walk(od::object node, std::vector<SwayView>* views);

error_code simd_children(od::value value, std::vector<SwayView>* views)
{
    od::array children;
    error_code error = value.get_array().get(children);
    for (auto child : children) {
        od::object object;
        if (!error)
            error = child.get_object().get(object);
        if (!error)
            error = simd_walk(object, views);
        if (error)
            return error;
    }
    return error;
}

// Takes what is needed from one field while the parser stands on it, as on-demand values cannot be
// kept for later. Child arrays are walked on the spot, so their views are appended before the
// parent's remaining fields are seen. Unlisted keys are left unread, and the iteration skips over
// them.
error_code simd_field(od::field field, SimdNode* node, std::vector<SwayView>* views)
{
    od::raw_json_string key = field.key();
    od::value value = field.value();
    bool null = false;
    if (key == "id") {
        node->has_id = true;
        return value.get_uint64().get(node->id);
    }
    if (key == "pid") {
        error_code error = value.is_null().get(null);
        node->has_pid = !error && !null;
        // A null pid returns success with has_pid false, so the node is simply no view; a real
        // error is passed on and ends the walk.
        return error || null ? error : value.get_int64().get(node->pid);
    }
    if (key == "name") {
        error_code error = value.is_null().get(null);
        return error || null ? error : value.get_string().get(node->name);
    }
    if (key == "type")
        return value.get_string().get(node->type);
    if (key == "nodes" || key == "floating_nodes")
        return simd_children(value, views);
    return simdjson::SUCCESS;
}

error_code simd_walk(od::object object, std::vector<SwayView>* views)
{
    // Views from this position on come from this node's descendants. The scratchpad workspace
    // comes first in the generated tree, so there it is 0 and entries 0 to 9 are marked.
    size_t first = views->size();
    SimdNode node;
    for (auto field : object) {
        od::field read;
        error_code error = std::move(field).get(read);
        if (!error)
            error = simd_field(std::move(read), &node, views);
        if (error)
            return error;
    }
    // Decided only after the loop, because nothing guarantees that type and name come before the
    // child arrays.
    if (node.type == "workspace" && node.name == SWAY_SCRATCHPAD_NAME)
        for (size_t i = first; i < views->size(); i++)
            (*views)[i].scratchpad = true;
    if ((node.type == "con" || node.type == "floating_con") && node.has_pid && node.has_id) {
        SwayView view{};
        view.id = uint32_t(node.id);
        view.pid = uint32_t(node.pid);
        title_decode({NAME_UTF8, reinterpret_cast<const uint8_t*>(node.name.data()),
                      uint32_t(node.name.size())},
                     {NAME_ABSENT, nullptr, 0}, view.title);
        views->push_back(view);
    }
    return simdjson::SUCCESS;
}

// padded holds size bytes of JSON and simdjson's padding after them, as a
// reply buffer would.
bool simdjson_tree_views(od::parser* parser, const std::vector<char>& padded, size_t size,
                         std::vector<SwayView>* views)
{
    std::string repaired;
    const char* text = padded.data();
    size_t length = size;
    size_t capacity = padded.size();
    // This check, and the repair when it fails, run inside the timed call, so the raw title's
    // figure includes the cost of the copy.
    if (!simdjson::validate_utf8(text, length)) {
        repaired = latin1_repaired(text, length);
        // The length is taken before the padding is added: the parser needs the JSON size and the
        // larger buffer size as separate values.
        length = repaired.size();
        repaired.resize(length + simdjson::SIMDJSON_PADDING, '\0');
        text = repaired.data();
        capacity = repaired.size();
    }
    od::document document;
    od::object root;
    std::vector<SwayView> read;
    error_code error = parser->iterate(text, length, capacity).get(document);
    if (!error)
        error = document.get_object().get(root);
    if (!error)
        error = simd_walk(root, &read);
    // The walk yields layout order; sorting by id gives the order in which the lists are compared.
    std::sort(read.begin(), read.end(),
              [](const SwayView& a, const SwayView& b) { return a.id < b.id; });
    *views = std::move(read);
    return !error;
}

// ---- the same job by json-c

struct JsoncWalk {
    std::vector<SwayView> views;
};

// The type check matters because json_object_get_string on another type returns its JSON text
// instead of failing. A JSON null is a null pointer in json-c and gives nullptr here.
const char* string_of(json_object* object)
{
    return object && json_object_is_type(object, json_type_string)
        ? json_object_get_string(object)
        : nullptr;
}

// Works on a finished tree in memory, so it can visit the children first and look up the node's
// own fields afterwards, whatever their order in the text. A missing child array is skipped, while
// one of the wrong type fails the whole read.
bool jsonc_walk(json_object* node, JsoncWalk* walk)
{
    if (!json_object_is_type(node, json_type_object))
        return false;
    size_t first = walk->views.size();
    for (const char* key : {"nodes", "floating_nodes"}) {
        json_object* children = nullptr;
        if (!json_object_object_get_ex(node, key, &children))
            continue;
        if (!json_object_is_type(children, json_type_array))
            return false;
        size_t count = json_object_array_length(children);
        for (size_t i = 0; i < count; i++)
            if (!jsonc_walk(json_object_array_get_idx(children, i), walk))
                return false;
    }
    json_object *id = nullptr, *pid = nullptr, *type = nullptr, *name = nullptr;
    json_object_object_get_ex(node, "id", &id);
    json_object_object_get_ex(node, "pid", &pid);
    json_object_object_get_ex(node, "type", &type);
    json_object_object_get_ex(node, "name", &name);
    const char* type_text = string_of(type);
    const char* name_text = string_of(name);
    if (type_text && strcmp(type_text, "workspace") == 0 && name_text &&
        strcmp(name_text, SWAY_SCRATCHPAD_NAME) == 0)
        for (size_t i = first; i < walk->views.size(); i++)
            walk->views[i].scratchpad = true;
    if (type_text && (strcmp(type_text, "con") == 0 || strcmp(type_text, "floating_con") == 0) &&
        pid && json_object_is_type(pid, json_type_int) && id) {
        SwayView view{};
        view.id = uint32_t(json_object_get_int64(id));
        view.pid = uint32_t(json_object_get_int64(pid));
        NameProperty property{NAME_ABSENT, nullptr, 0};
        if (name_text)
            property = {NAME_UTF8, reinterpret_cast<const uint8_t*>(name_text),
                        uint32_t(json_object_get_string_len(name))};
        title_decode(property, {NAME_ABSENT, nullptr, 0}, view.title);
        walk->views.push_back(view);
    }
    return true;
}

bool jsonc_tree_views(const std::string& json, std::vector<SwayView>* views)
{
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, json.data(), int(json.size()));
    bool read = root && json_tokener_get_error(tokener) == json_tokener_success;
    JsoncWalk walk;
    read = read && jsonc_walk(root, &walk);
    // Released only after the walk, since the name and type strings belong to the tree. A failed
    // parse leaves root null, which json_object_put accepts.
    json_object_put(root);
    json_tokener_free(tokener);
    std::sort(walk.views.begin(), walk.views.end(),
              [](const SwayView& a, const SwayView& b) { return a.id < b.id; });
    *views = std::move(walk.views);
    return read;
}

// ---- timing

struct Timing {
    double median_ms;
    double best_ms;
};

// Parse must do a full read and release its results itself, so that freeing them is timed along
// with the parsing.
template <typename Parse>
Timing time_runs(Parse parse)
{
    std::vector<double> runs;
    for (int i = 0; i < RUNS; i++) {
        double start = now_ms();
        parse();
        // The clock is read before push_back starts, so growth of the vector is not counted.
        runs.push_back(now_ms() - start);
    }
    std::sort(runs.begin(), runs.end());
    // With 60 runs the median is element 30, the upper of the two middle values.
    return {runs[runs.size() / 2], runs[0]};
}

// One line per view, with "h" marking the scratchpad: index 990 begins "1810h 20990 ". Comparing
// these texts checks id, pid, flag, title and order together.
std::string summary(const SwayView* views, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; i++)
        text += std::to_string(views[i].id) + (views[i].scratchpad ? "h " : " ") +
            std::to_string(views[i].pid) + " " + views[i].title + "\n";
    return text;
}

bool bench_tree(const char* label, const std::string& json)
{
    // The exact bytes, so that a read past them would be caught.
    std::vector<char> bytes(json.begin(), json.end());
    // simdjson may read beyond the end of the JSON, so it gets its own copy with the padding it
    // requires.
    std::vector<char> padded(bytes);
    padded.resize(bytes.size() + simdjson::SIMDJSON_PADDING, '\0');
    od::parser parser;

    SwayView* views = nullptr;
    uint32_t count = 0;
    std::vector<SwayView> simd_views, jsonc_views;
    // Doubles as a warm-up, as each parser reads the tree once before the timed runs.
    if (!sway_tree_views(bytes.data(), bytes.size(), &views, &count) ||
        !simdjson_tree_views(&parser, padded, json.size(), &simd_views) ||
        !jsonc_tree_views(json, &jsonc_views)) {
        fprintf(stderr, "kova_json_bench: the %s tree was not read\n", label);
        // Covers the case where sway_tree_views succeeded and a later parser failed; after a
        // failure of the first one the pointer may still be null, which free accepts.
        free(views);
        return false;
    }
    std::string kova = summary(views, count);
    bool same = kova == summary(simd_views.data(), simd_views.size()) &&
        kova == summary(jsonc_views.data(), jsonc_views.size());
    free(views);
    // Agreement alone is not enough: three parsers that all missed the same views would still
    // match, so the count is checked too.
    if (!same || count != VIEWS) {
        fprintf(stderr, "kova_json_bench: %s: %u views, the parsers %s\n", label, count,
                same ? "agree" : "disagree");
        return false;
    }

    Timing yajl = time_runs([&] {
        SwayView* read = nullptr;
        uint32_t read_count = 0;
        if (sway_tree_views(bytes.data(), bytes.size(), &read, &read_count))
            free(read);
    });
    Timing simd = time_runs([&] {
        std::vector<SwayView> read;
        simdjson_tree_views(&parser, padded, json.size(), &read);
    });
    Timing jsonc = time_runs([&] {
        std::vector<SwayView> read;
        jsonc_tree_views(json, &read);
    });
    printf("%-22s %7.3f ms (best %6.3f)  %7.3f ms (best %6.3f)  %7.3f ms (best %6.3f)\n",
           label, yajl.median_ms, yajl.best_ms, simd.median_ms, simd.best_ms,
           jsonc.median_ms, jsonc.best_ms);
    return true;
}

}  // namespace

int main()
{
    std::string valid = tree_json(false);
    std::string raw = tree_json(true);
    printf("GET_TREE of %d views, %zu bytes; median of %d parses each\n", VIEWS,
           valid.size(), RUNS);
    printf("%-22s %-26s %-26s %s\n", "tree", "yajl (sway_tree_views)",
           "simdjson on-demand", "json-c");
    bool read = bench_tree("valid UTF-8", valid);
    // The call stands before the "&& read" so that the second tree is measured even when the first
    // one failed.
    read = bench_tree("one raw Latin-1 title", raw) && read;
    return read ? 0 : 1;
}
