// sway's replies from their JSON bytes: which tree nodes are views, the
// scratchpad, the order, the titles (escapes, the cut, raw Latin-1 bytes),
// malformed texts, and the facts read from the small replies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/backends/sway/sway_json.h"

namespace {

// The bytes alone in a buffer of their size, without the string's NUL, so
// that ASan catches a read past them.
std::vector<char> exact(const std::string& json)
{
    // The iterator pair copies size() bytes and no terminator, so each parser under test has to
    // stop at the length it is given. An empty text gives an empty vector, whose data() may be
    // null.
    return std::vector<char>(json.begin(), json.end());
}

// The views as "id pid title" lines, hidden ones marked "hidden"; "error"
// when the text is refused.
std::string views_of(const std::string& json)
{
    std::vector<char> bytes = exact(json);
    // Both outputs start with values that no correct success leaves behind. If the call succeeded
    // without setting them, the loop below would read seven views from address 1 instead of
    // quietly passing as an empty list.
    SwayView* views = reinterpret_cast<SwayView*>(1);
    uint32_t count = 7;
    // The length goes in separately because the buffer has no NUL to find. On refusal the function
    // returns before the loop and before free(), so neither output is looked at after an error.
    if (!sway_tree_views(bytes.data(), json.size(), &views, &count))
        return "error";
    std::string text;
    for (uint32_t i = 0; i < count; i++) {
        // An empty title still leaves the blank after the pid, which is why rows with a null or
        // empty name expect "5 1 " and a newline. A hidden view reads "6 101 hidden Stashed".
        text += std::to_string(views[i].id) + " " + std::to_string(views[i].pid) +
            (views[i].scratchpad ? " hidden " : " ") + views[i].title + "\n";
    }
    // The caller owns the array after a success, also when count is 0. One free() releases it, and
    // the titles are not freed one by one.
    free(views);
    return text;
}

// Nodes shaped as sway writes them, with the fields that are passed over.
const char RECT[] = R"("rect": {"x": 0, "y": 25, "width": 640, "height": 695},
  "deco_rect": {"x": 0, "y": 0, "width": 640, "height": 25}, "marks": [],
  "percent": 0.5, "focused": false, "focus": [], "border": "normal")";

// name is pasted in as a complete JSON value, so callers bring the quotes themselves or pass null;
// this is what lets rows hold escapes, raw bytes or a wrong type. The id must stay the first
// field: its first digit is at offset 7, after {"id": and a blank, and one row overwrites it
// there.
std::string view(int id, int pid, const std::string& name,
                 const char* type = "con")
{
    return std::string("{\"id\": ") + std::to_string(id) + ", \"type\": \"" + type +
        "\", " + RECT + ", \"name\": " + name +
        ", \"nodes\": [], \"floating_nodes\": [], \"pid\": " + std::to_string(pid) +
        ", \"app_id\": \"foot\", \"shell\": \"xdg_shell\"}";
}

// The name appears twice, as the node's own name and as the title inside window_properties. Raw
// Latin-1 bytes in it therefore also turn up inside a nested object, which has to be got past
// without failing the tree.
std::string xwayland_view(int id, int pid, const std::string& name)
{
    return std::string("{\"id\": ") + std::to_string(id) + ", \"type\": \"con\", " +
        RECT + ", \"name\": " + name + ", \"window\": 4194304, \"nodes\": [], " +
        "\"floating_nodes\": [], \"pid\": " + std::to_string(pid) +
        ", \"app_id\": null, \"shell\": \"xwayland\", \"window_properties\": " +
        "{\"class\": \"XTerm\", \"title\": " + name + ", \"transient_for\": null}}";
}

// A node without a pid: a split container, or a floating one.
std::string container(int id, const std::string& nodes, const char* type = "con")
{
    // nodes is the inside of the array without its brackets: "" gives an empty array, and several
    // nodes must already be joined by commas. The pid key is left out altogether rather than set
    // to null; the null case has a row of its own.
    return std::string("{\"id\": ") + std::to_string(id) + ", \"type\": \"" + type +
        "\", " + RECT + ", \"name\": null, \"window\": null, \"nodes\": [" + nodes +
        "], \"floating_nodes\": []}";
}

// Unlike in view(), the quotes around name are added here, so callers pass bare text. The name is
// written before the nodes, so a reader knows it when it reaches the views; the opposite order
// needs a handwritten row.
std::string workspace(int id, const std::string& name, const std::string& nodes,
                      const std::string& floating = "")
{
    return std::string("{\"id\": ") + std::to_string(id) +
        ", \"type\": \"workspace\", " + RECT + ", \"name\": \"" + name +
        "\", \"nodes\": [" + nodes + "], \"floating_nodes\": [" + floating +
        "], \"num\": 1, \"output\": \"HEADLESS-1\", \"representation\": \"H[foot]\"}";
}

// root, the scratchpad's output "__i3", and one output with workspaces.
std::string tree(const std::string& workspaces, const std::string& scratch = "",
                 const std::string& scratch_floating = "")
{
    // The scratchpad's output is written before the ordinary one, so its views come first in the
    // text. With view 5 on a workspace and view 6 on the scratchpad the text holds 6 before 5, and
    // only sorting gives the expected 5, 6. Several workspaces must be passed joined by commas.
    return std::string("{\"id\": 1, \"type\": \"root\", ") + RECT +
        ", \"name\": \"root\", \"nodes\": [" +
        "{\"id\": 2147483647, \"type\": \"output\", \"name\": \"__i3\", \"nodes\": [" +
        workspace(2147483646, SWAY_SCRATCHPAD_NAME, scratch, scratch_floating) +
        "], \"floating_nodes\": []}, " +
        "{\"id\": 3, \"type\": \"output\", \"name\": \"HEADLESS-1\", \"nodes\": [" +
        workspaces + "], \"floating_nodes\": [], \"current_workspace\": \"1\"}" +
        "], \"floating_nodes\": []}";
}

struct TreeRow {
    std::string json;
    // Compared with the whole result of views_of(). An empty string means a tree that was accepted
    // and has no views, which is a different outcome from "error".
    std::string expected;
    const char* shows;
};

// EXPECT_EQ lets the remaining rows run after a mismatch, and the label and the JSON are printed
// because all rows fail at the same source line.
void expect_rows(const std::vector<TreeRow>& rows)
{
    for (const TreeRow& row : rows)
        EXPECT_EQ(views_of(row.json), row.expected) << row.shows << "\n" << row.json;
}

// A node counts as a view when it has type con or floating_con, a numeric pid and an id that fits
// 32 bits. A node that lacks one of these is passed over, but the walk still goes into its
// children, as the container rows show.
TEST(SwayTree, WhichNodesAreViews)
{
    // Missing, null or oversized fields expect an empty list here, not "error": the text is sound
    // and only the node is dropped. The oversized id swaps the digit 5 for 4294967296, which is
    // 2^32, one more than 32 bits hold; cut to 32 bits it would become 0.
    expect_rows({
        {tree(""), "", "no views: root, outputs, workspaces are none"},
        {tree(workspace(4, "1", view(5, 100, "\"Mail\""))), "5 100 Mail\n",
         "a tiled view"},
        {tree(workspace(4, "1", "", view(6, 101, "\"Dialog\"", "floating_con"))),
         "6 101 Dialog\n", "a floating view"},
        {tree(workspace(4, "1", xwayland_view(7, 102, "\"xterm\""))),
         "7 102 xterm\n", "an Xwayland view"},
        {tree(workspace(4, "1", container(8, view(9, 103, "\"A\"") + ", " +
                                                    view(10, 104, "\"B\"")))),
         "9 103 A\n10 104 B\n", "views in a split container, which is none"},
        {tree(workspace(4, "1", "",
                        container(8, view(9, 103, "\"A\""), "floating_con"))),
         "9 103 A\n", "a floating container holding a view"},
        {tree(workspace(4, "1",
                        container(20, container(21, container(22, container(
                                      23, view(24, 105, "\"Deep\""))))))),
         "24 105 Deep\n", "a view five levels down"},
        {tree(workspace(4, "1", view(5, 100, "\"M\"")) + ", " +
              workspace(11, "2", view(12, 106, "\"N\""))),
         "5 100 M\n12 106 N\n", "views on two workspaces"},
        {tree(workspace(4, "1",
                        R"({"id": 5, "type": "con", "name": "no pid", "nodes": []})")),
         "", "a con without pid"},
        {tree(workspace(4, "1",
                        R"({"id": 5, "type": "con", "name": "x", "pid": null, "nodes": []})")),
         "", "a con whose pid is null"},
        {tree(workspace(4, "1", R"({"id": 5, "type": "output", "pid": 9, "nodes": []})")),
         "", "a pid on a node that is no con"},
        {tree(workspace(4, "1", R"({"type": "con", "pid": 9, "name": "x", "nodes": []})")),
         "", "a view without id"},
        {tree(workspace(4, "1", view(5, 100, "\"x\"").replace(7, 1, "4294967296"))),
         "", "an id past 32 bits is no handle"},
        {tree(workspace(4, "1", R"({"pid": 77, "name": "late", "nodes": [], "id": 5,
                                    "type": "con"})")),
         "5 77 late\n", "fields in another order"},
    });
}

// The hidden mark comes from the name of the workspace around a view and reaches through
// containers to the views inside them. The name has to match whole, so "__i3_scratchy" hides
// nothing, and a view titled like the scratchpad hides neither itself nor its next sibling.
TEST(SwayTree, Scratchpad)
{
    // In the row with the name after the nodes, view 6 has already been read when the name
    // arrives, so the mark must also reach views collected earlier in that workspace. That
    // workspace sits under the ordinary output, so its own name decides and not the output's.
    expect_rows({
        {tree(workspace(4, "1", view(5, 100, "\"Shown\"")), "",
              view(6, 101, "\"Stashed\"", "floating_con")),
         "5 100 Shown\n6 101 hidden Stashed\n", "a scratchpad view is hidden"},
        {tree(workspace(4, "1", ""), view(6, 101, "\"Tiled\"")),
         "6 101 hidden Tiled\n", "under the scratchpad's nodes too"},
        {tree(workspace(4, "1", ""), "",
              container(8, view(9, 103, "\"A\"") + ", " + view(10, 104, "\"B\""),
                        "floating_con")),
         "9 103 hidden A\n10 104 hidden B\n", "a container on the scratchpad"},
        {tree(R"({"id": 4, "type": "workspace", "nodes": [)" + view(6, 101, "\"S\"") +
              R"(], "name": "__i3_scratch"})"),
         "6 101 hidden S\n", "the workspace's name after its nodes"},
        {tree(workspace(4, "1", view(5, 100, "\"__i3_scratch\"") + ", " +
                                    view(6, 101, "\"Next\""))),
         "5 100 __i3_scratch\n6 101 Next\n", "only a workspace of that name"},
        {tree(workspace(4, "__i3_scratchy", view(5, 100, "\"x\""))), "5 100 x\n",
         "a workspace of another name"},
    });
}

// The list is sorted by id over the whole tree. In the first row the text holds 5, 9, 3, 7 and the
// result is 3, 5, 7, 9; in the second, 41 lies in a container before its neighbour 40 and still
// comes out last.
TEST(SwayTree, ConIdOrderNotLayoutOrder)
{
    expect_rows({
        {tree(workspace(4, "1", view(9, 1, "\"c\"") + ", " + view(3, 2, "\"a\"")) +
                  ", " + workspace(11, "2", view(7, 3, "\"b\"")),
              view(5, 4, "\"s\"", "floating_con")),
         "3 2 a\n5 4 hidden s\n7 3 b\n9 1 c\n", "sorted across workspaces"},
        {tree(workspace(4, "1", container(30, view(41, 1, "\"z\"")) + ", " +
                                    view(40, 2, "\"y\""))),
         "40 2 y\n41 1 z\n", "sorted across depths"},
    });
}

// An Xwayland view whose window_properties are properties, an object's text.
std::string typed_view(int id, const std::string& properties)
{
    return std::string("{\"id\": ") + std::to_string(id) + ", \"type\": \"floating_con\", " +
        RECT + ", \"name\": \"t\", \"nodes\": [], \"floating_nodes\": [], \"pid\": 7, " +
        "\"shell\": \"xwayland\", \"window_properties\": " + properties + "}";
}

WindowKind kind_of(const std::string& json)
{
    std::vector<char> bytes = exact(json);
    SwayView* views = nullptr;
    uint32_t count = 0;
    if (!sway_tree_views(bytes.data(), json.size(), &views, &count))
        return KIND_COUNT;
    WindowKind kind = count == 1 ? views[0].kind : KIND_COUNT;
    free(views);
    return kind;
}

// An Xwayland view's kind from sway's name of its window type; a view
// sway names none of (a native one, "unknown") is a normal window.
TEST(SwayTree, WindowTypeGivesTheKind)
{
    struct {
        std::string properties;
        WindowKind kind;
        const char* shows;
    } rows[] = {
        {R"({"class": "X", "window_type": "utility", "transient_for": 4})", KIND_UTILITY,
         "a palette"},
        {R"({"window_type": "dialog"})", KIND_DIALOG, "a dialog"},
        {R"({"window_type": "normal"})", KIND_NORMAL, "a normal window"},
        {R"({"window_type": "toolbar"})", KIND_TOOLBAR, "a toolbar"},
        {R"({"window_type": "menu"})", KIND_MENU, "a menu"},
        {R"({"window_type": "dropdown_menu"})", KIND_MENU, "a dropdown menu"},
        {R"({"window_type": "popup_menu"})", KIND_MENU, "a popup menu"},
        {R"({"window_type": "tooltip"})", KIND_TOOLTIP, "a tooltip"},
        {R"({"window_type": "notification"})", KIND_NOTIFICATION, "a notification"},
        {R"({"window_type": "splash"})", KIND_SPLASH, "a splash screen"},
        {R"({"window_type": "unknown"})", KIND_NORMAL, "sway names no type"},
        {R"({"class": "X", "title": "t"})", KIND_NORMAL, "no window_type"},
        {"null", KIND_NORMAL, "no properties"},
        {R"({"nodes": [], "x": {"window_type": "dock", "id": 9}, "window_type": "splash"})",
         KIND_SPLASH, "only the properties' own window_type"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(kind_of(tree(workspace(4, "1", "", typed_view(5, row.properties)))),
                  row.kind)
            << row.shows;
    EXPECT_EQ(kind_of(tree(workspace(4, "1", view(5, 100, "\"x\"")))), KIND_NORMAL)
        << "a native view";
    EXPECT_EQ(kind_of(tree(workspace(4, "1", "", typed_view(5, R"({"window_type": 3})")))),
              KIND_COUNT)
        << "a window_type that is no string fails the tree";
}

// Titles are limited to 60 bytes, counted after escapes are decoded and never splitting a
// character. The expected strings are therefore UTF-8 output, not the JSON spelling.
TEST(SwayTree, Titles)
{
    // 59 bytes leave room for one more. The character U+00E9 takes two, C3 A9, so it is dropped
    // whole and the title ends at 59, whether it was written raw or as the six characters of its
    // escape.
    std::string a59(59, 'a');
    expect_rows({
        {tree(workspace(4, "1", view(5, 1, "null"))), "5 1 \n", "null name"},
        {tree(workspace(4, "1", view(5, 1, "\"\""))), "5 1 \n", "empty name"},
        {tree(workspace(4, "1", view(5, 1, R"("say \"hi\" \\ now")"))),
         "5 1 say \"hi\" \\ now\n", "quote and backslash escapes"},
        {tree(workspace(4, "1", view(5, 1, R"("caf\u00e9 \/ tab\t")"))),
         "5 1 caf\xc3\xa9 / tab\t\n", "\\u00e9, \\/ and \\t"},
        {tree(workspace(4, "1", view(5, 1, R"("smile \ud83d\ude00")"))),
         "5 1 smile \xf0\x9f\x98\x80\n", "a surrogate pair"},
        {tree(workspace(4, "1", view(5, 1, "\"na\xc3\xafve \xe2\x82\xac\""))),
         "5 1 na\xc3\xafve \xe2\x82\xac\n", "raw UTF-8 as it is"},
        {tree(workspace(4, "1", view(5, 1, "\"" + std::string(70, 'x') + "\""))),
         "5 1 " + std::string(60, 'x') + "\n", "cut at 60 bytes"},
        {tree(workspace(4, "1", view(5, 1, "\"" + a59 + "\xc3\xa9\""))),
         "5 1 " + a59 + "\n", "cut before a character that does not fit"},
        {tree(workspace(4, "1", view(5, 1, "\"" + a59 + "\\u00e9\""))),
         "5 1 " + a59 + "\n", "the cut counts the unescaped bytes"},
        {tree(workspace(4, "1", view(5, 1, R"("a\u0000b")"))), "5 1 a\n",
         "an escaped NUL ends the title"},
    });
}

// A byte that is not part of well-formed UTF-8 is read alone as Latin-1 and becomes two bytes: E9
// turns into C3 A9. Well-formed sequences in the same name stay as they are, and a sequence cut
// short by the closing quote must not swallow that quote.
TEST(SwayTree, RawLatin1BytesReadAsLatin1)
{
    // With 59 bytes used, a raw E9 would need bytes 60 and 61 once converted. The limit applies to
    // the converted form, so nothing of it is written, not even a lone C3.
    std::string a59(59, 'a');
    expect_rows({
        {tree(workspace(4, "1", xwayland_view(7, 1, "\"caf\xe9 Latin\""))),
         "7 1 caf\xc3\xa9 Latin\n", "an Xwayland WM_NAME in Latin-1"},
        {tree(workspace(4, "1", view(5, 2, "\"ok\"") + ", " +
                                    xwayland_view(7, 1, "\"\xe9t\xe9\xff\""))),
         "5 2 ok\n7 1 \xc3\xa9t\xc3\xa9\xc3\xbf\n",
         "one raw title fails neither the list nor the other titles"},
        {tree(workspace(4, "1", view(5, 1, "\"Caf\xc3\xa9 \xe9t\xe9\""))),
         "5 1 Caf\xc3\xa9 \xc3\xa9t\xc3\xa9\n", "UTF-8 and Latin-1 in one name"},
        {tree(workspace(4, "1", view(5, 1, "\"\xe2\x82\""))),
         "5 1 \xc3\xa2\xc2\x82\n", "a UTF-8 sequence cut short"},
        {tree(workspace(4, "1", view(5, 1, "\"\xed\xa0\x80\""))),
         "5 1 \xc3\xad\xc2\xa0\xc2\x80\n", "an encoded surrogate"},
        {tree(workspace(4, "1", view(5, 1, "\"" + a59 + "\xe9\""))),
         "5 1 " + a59 + "\n", "a Latin-1 character is cut as a whole"},
    });
}

// A view under depth split containers.
std::string nested(int depth)
{
    // The text is built from the inside out, so the last container made is the outermost.
    // Container ids start at 100, clear of the view's id 5, and each container adds an object and
    // an array to the nesting.
    std::string node = view(5, 1, "\"deep\"");
    for (int i = 0; i < depth; i++)
        node = container(100 + i, node);
    return tree(workspace(4, "1", node));
}

// A refused text yields no partial list: in the rows with something after the tree, the view has
// been passed by then and the result is still "error". A field of the wrong type refuses the whole
// text, whereas a missing or null pid merely drops the node.
TEST(SwayTree, MalformedTextIsAnError)
{
    // This tree is sound by itself and lists one view, so each row derived from it fails only for
    // the change made there. The row with 300 containers is well-formed JSON too; it is the depth
    // that is refused, with the limit somewhere above the 200 that pass.
    std::string good = tree(workspace(4, "1", view(5, 1, "\"x\"")));
    expect_rows({
        {"", "error", "empty"},
        {"   ", "error", "blanks"},
        {good.substr(0, good.size() - 1), "error", "the last brace missing"},
        {good.substr(0, good.size() / 2), "error", "cut in the middle"},
        {good + "}", "error", "a brace too many"},
        {good + " {}", "error", "a second value"},
        {"[" + good + "]", "error", "an array at the root"},
        {"null", "error", "null at the root"},
        {R"({"id": 1, "nodes": {"id": 2}})", "error", "nodes not an array"},
        {R"({"id": 1, "nodes": [3]})", "error", "a node not an object"},
        {R"({"id": 1, "nodes": [{"id": "5", "type": "con", "pid": 1}]})", "error",
         "an id that is a string"},
        {R"({"id": 1, "nodes": [{"id": 5, "type": "con", "pid": "1"}]})", "error",
         "a pid that is a string"},
        {R"({"id": 1, "nodes": [{"id": 5, "type": "con", "pid": 1, "name": 7}]})",
         "error", "a name that is a number"},
        {R"({"id": 1, "nodes": [{"id": 5, "type": "con", "pid": 1, "name": "a\q"}]})",
         "error", "a bad escape"},
        {R"({"id": 1, "nodes": [{"id": 5, "type": "con", "pid": 1, "name": "a)",
         "error", "a string never closed"},
        {R"({"id": 1 "nodes": []})", "error", "a comma missing"},
        {nested(200), "5 1 deep\n", "200 containers deep is a tree"},
        {nested(300), "error", "300 deep is none, and ends the walk"},
    });
}

struct FactRow {
    // A plain function pointer, so a reader that needs a third argument has to be wrapped to fit
    // the table.
    bool (*read)(const char*, size_t);
    std::string json;
    // False stands both for a sound reply that says no and for a malformed one; these readers
    // report no separate error.
    bool expected;
    const char* shows;
};

// Fixes the id at 5 so that the call fits FactRow::read. The rows then vary the focus in the text
// instead of the id asked for.
bool seats_on_5(const char* json, size_t length)
{
    return sway_seats_focus_on(json, length, 5);
}

// Binds the id in the same way, for events: the change must be "focus" and the container's id must
// be 5.
bool event_focuses_5(const char* json, size_t length)
{
    return sway_event_focuses(json, length, 5);
}

// The list replies differ in how they combine their entries. A command succeeds only if every
// result does and there is at least one, so [] is false; for the seats a single one with the focus
// is enough.
TEST(SwayReplies, Facts)
{
    // The malformed rows state the wanted fact before they break off, so true may be returned only
    // once the text has been read to its end. The Latin-1 byte stands in an ordinary literal
    // between two raw ones because escapes are not processed in raw strings.
    const FactRow rows[] = {
        {sway_version_is_sway,
         R"({"human_readable": "1.7", "variant": "sway", "major": 1, "minor": 7})",
         true, "sway's version"},
        {sway_version_is_sway,
         R"({"major": 4, "minor": 22, "human_readable": "4.22", "loaded_config_file_name": "x"})",
         false, "i3's version: no variant"},
        {sway_version_is_sway, R"({"variant": "swayfx"})", false, "another variant"},
        {sway_version_is_sway, R"({"variant": "sway")", false, "malformed"},

        {sway_command_succeeded, R"([{"success": true}])", true, "one success"},
        {sway_command_succeeded, R"([{"success": true}, {"success": true}])", true,
         "two successes"},
        {sway_command_succeeded,
         R"([{"success": false, "parse_error": false, "error": "No matching node."}])",
         false, "no such view"},
        {sway_command_succeeded, R"([{"success": true}, {"success": false}])", false,
         "one of two failed"},
        {sway_command_succeeded, "[]", false, "no result"},
        {sway_command_succeeded, R"([{"error": "x"}])", false, "no success field"},
        {sway_command_succeeded, R"([{"success": true})", false, "malformed"},

        {sway_subscribe_succeeded, R"({"success": true})", true, "subscribed"},
        {sway_subscribe_succeeded, R"({"success": false})", false, "refused"},

        {seats_on_5, R"([{"name": "seat0", "capabilities": 0, "focus": 5, "devices": []}])",
         true, "the seat's focus"},
        {seats_on_5, R"([{"name": "seat0", "focus": 4}])", false, "another focus"},
        {seats_on_5, R"([{"name": "a", "focus": 4}, {"name": "b", "focus": 5}])", true,
         "the second seat's focus"},
        {seats_on_5, "[]", false, "no seat"},
        {seats_on_5, R"([{"name": "seat0", "focus": 5})", false, "malformed"},

        {event_focuses_5,
         R"({"change": "focus", "container": {"id": 5, "name": "caf)" "\xe9" R"(", "pid": 9}})",
         true, "focus on the view, with a raw Latin-1 title"},
        {event_focuses_5, R"({"container": {"id": 5}, "change": "focus"})", true,
         "fields in another order"},
        {event_focuses_5, R"({"change": "title", "container": {"id": 5}})", false,
         "another change"},
        {event_focuses_5, R"({"change": "focus", "container": {"id": 6}})", false,
         "focus on another view"},
        {event_focuses_5, R"({"change": "focus", "container": {"id": 5})", false,
         "malformed"},
    };
    for (const FactRow& row : rows) {
        // Each row gets its own buffer of the exact size, which lives until the reader has
        // returned.
        std::vector<char> bytes = exact(row.json);
        EXPECT_EQ(row.read(bytes.data(), row.json.size()), row.expected)
            << row.shows << ": " << row.json;
    }
}

}  // namespace
