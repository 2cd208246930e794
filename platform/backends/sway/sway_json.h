// What kova reads from sway's JSON replies: the views of a GET_TREE, and
// the few facts of the version, command, seats and window event replies.
// Pure: tests feed bytes. Every function takes a JSON text of length bytes;
// strings need not be valid UTF-8 (a stray byte in a title is taken as
// Latin-1), so one window's raw title never fails the whole reply.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/interface/switch_list.h"
#include "platform/shared/entries/window_kind.h"

// The scratchpad's workspace: a view under it is hidden, sway's minimized.
constexpr char SWAY_SCRATCHPAD_NAME[] = "__i3_scratch";

struct SwayView {
    uint32_t id;      // the con id: sway numbers views in creation order
    uint32_t pid;     // 0 when sway's does not fit
    bool scratchpad;  // hidden on the scratchpad workspace
    // "window_properties": {"window_type"} of an Xwayland view, the first
    // of its EWMH types as sway names it; KIND_NORMAL for a native view,
    // one without the field, and sway's "unknown" (a dock, say, which
    // sway does not name).
    WindowKind kind;
    char title[MAXNAMEL + 4];  // "name" as title_decode gives it
};

// The views of a GET_TREE reply in con id order: every node of type "con"
// or "floating_con" with a non-null "pid", under "nodes" and
// "floating_nodes" at any depth, native and Xwayland alike. A view whose id
// does not fit in 32 bits cannot be a handle and is left out. On true,
// *views is a malloc'd array of *count views (the caller frees it, also
// when count is 0). false, with nothing to free, when the text is not one
// JSON object of that shape or memory ran out. Past ENTRY_LIST_MAX views,
// the rest are left out.
bool sway_tree_views(const char* json, size_t length, SwayView** views,
                     uint32_t* count);

// The same, read in chunks as they come off the socket, so that the text
// is never held whole: start, then more for each chunk in order, then end,
// which gives what sway_tree_views gives for the chunks' text and frees
// the read either way (stop frees it with no result). At most ENTRY_LIST_MAX views are kept, the first in
// tree order; the rest are left out. A token (a string, a number) that
// runs on past SWAY_TOKEN_MAX bytes fails the read: yajl would hold it
// whole. start gives nullptr without memory; more gives false once the
// read has failed.
constexpr size_t SWAY_TOKEN_MAX = 1u << 20;
struct SwayTreeRead;
SwayTreeRead* sway_tree_read_start();
bool sway_tree_read_more(SwayTreeRead* tree, const char* json, size_t length);
bool sway_tree_read_end(SwayTreeRead* tree, SwayView** views, uint32_t* count);
void sway_tree_read_stop(SwayTreeRead* tree);

// A GET_VERSION reply says "variant": "sway" (i3's own says no variant).
bool sway_version_is_sway(const char* json, size_t length);

// A RUN_COMMAND reply: an array of one or more results, each with
// "success": true.
bool sway_command_succeeded(const char* json, size_t length);

// A SUBSCRIBE reply: {"success": true}.
bool sway_subscribe_succeeded(const char* json, size_t length);

// A GET_SEATS reply names id as some seat's "focus".
bool sway_seats_focus_on(const char* json, size_t length, uint32_t id);

// A window event says "change": "focus" with "container" of "id" id.
bool sway_event_focuses(const char* json, size_t length, uint32_t id);
