// The tests' sway IPC client: framed messages over the socket, each reply
// read with a deadline, and the tree read with json-c, which keeps a
// title's bytes as sway sent them (an Xwayland title may be Latin-1).
#include "tests/support/sway_ipc.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include <json-c/json.h>

#include "tests/support/now_ms.h"

namespace {

// Talks to sway over two connections: one carries commands and queries, the other a subscription
// to window and workspace events. A request is one framed message, answered by one of the same
// type before a deadline, and the JSON in it is reduced to a flag, a name or a flat list of views.
// Nothing is cached, so a lookup such as sway_view_by_name fetches the tree anew. Commands and
// queries on a SwayIpc first drop the events that are waiting, and sway_wait builds on this: an
// event that arrives later wakes it to check its condition again.
constexpr int REQUEST_TIMEOUT_MS = 5000;
const char MAGIC[] = "i3-ipc";
constexpr size_t MAGIC_SIZE = 6;
// After the magic come the payload's length and the type, 4 bytes each in the machine's byte
// order. The subscription's payload of 22 bytes thus makes a message of 14 + 22 = 36 bytes.
constexpr size_t HEADER_SIZE = MAGIC_SIZE + 8;
const char SCRATCHPAD[] = "__i3_scratch";

int ipc_connect(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that just fills sun_path is refused as well, since the copy below includes the
    // terminating NUL.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return -1;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool write_all(int fd, const char* data, size_t size)
{
    while (size > 0) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by sway into a failure here instead of a SIGPIPE that would end the test.
        ssize_t wrote = send(fd, data, size, MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= size_t(wrote);
    }
    return true;
}

// Reads exactly size bytes by the deadline (-1: only what is there now).
bool read_all(int fd, char* data, size_t size, int64_t deadline)
{
    while (size > 0) {
        // The wait is worked out anew for each piece, so a reply that trickles in cannot stretch
        // the deadline. Once it has passed, the negative wait must not reach poll, which would
        // block on it.
        int wait_ms = deadline < 0 ? 0 : int(deadline - now_ms());
        pollfd readable{fd, POLLIN, 0};
        if (wait_ms < 0 || poll(&readable, 1, wait_ms) != 1)
            return false;
        ssize_t got = read(fd, data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= size_t(got);
    }
    return true;
}

// One framed message: its type and payload.
bool read_message(int fd, uint32_t* type, std::string* payload, int64_t deadline)
{
    char header[HEADER_SIZE];
    if (!read_all(fd, header, HEADER_SIZE, deadline) ||
        memcmp(header, MAGIC, MAGIC_SIZE) != 0)
        return false;
    uint32_t size;
    // memcpy, because the length starts at byte 6 of the header, where a uint32_t may not be
    // aligned.
    memcpy(&size, header + MAGIC_SIZE, 4);
    memcpy(type, header + MAGIC_SIZE + 4, 4);
    payload->resize(size);
    // Once the header is in, the rest follows without waiting on sway.
    int64_t rest = deadline < 0 ? now_ms() + REQUEST_TIMEOUT_MS : deadline;
    return read_all(fd, payload->data(), size, rest);
}

// Events not yet read are dropped, so that sway never finds the events
// connection's buffer full.
void drain_events(SwayIpc* ipc)
{
    uint32_t type;
    std::string payload;
    while (ipc->events >= 0) {
        pollfd readable{ipc->events, POLLIN, 0};
        if (poll(&readable, 1, 0) != 1)
            return;
        // A failed read may have stopped inside a message, from where the next header cannot be
        // found, so the connection is given up. The -1 makes later drains do nothing and tells
        // sway_wait that no event can come.
        if (!read_message(ipc->events, &type, &payload, -1)) {
            close(ipc->events);
            ipc->events = -1;
        }
    }
}

json_object* parse(const std::string& text)
{
    json_tokener* tokener = json_tokener_new();
    json_object* parsed =
        json_tokener_parse_ex(tokener, text.data(), int(text.size()));
    // Text that ends too early counts as an error too, as the tokener then reports that it wants
    // more. The caller owns the result and releases it with json_object_put, which accepts
    // nullptr.
    if (json_tokener_get_error(tokener) != json_tokener_success) {
        json_object_put(parsed);
        parsed = nullptr;
    }
    json_tokener_free(tokener);
    return parsed;
}

std::string string_field(json_object* object, const char* key)
{
    json_object* field = nullptr;
    // A missing field and a JSON null both give "". The length is passed on below, so that a NUL
    // inside the string does not cut it short.
    if (!json_object_object_get_ex(object, key, &field) ||
        !json_object_is_type(field, json_type_string))
        return "";
    return std::string(json_object_get_string(field),
                       size_t(json_object_get_string_len(field)));
}

int64_t int_field(json_object* object, const char* key)
{
    json_object* field = nullptr;
    if (!json_object_object_get_ex(object, key, &field))
        return 0;
    return json_object_get_int64(field);
}

// A view is a node with a "shell"; its workspace is the nearest
// workspace node above it.
void collect_views(json_object* node, const std::string& workspace,
                   std::vector<SwayView>* views)
{
    // Each node works on its own copy, so a workspace's name reaches its descendants but not its
    // siblings: a view inside a container on workspace "2" gets "2".
    std::string here = workspace;
    if (string_field(node, "type") == "workspace")
        here = string_field(node, "name");
    json_object* field = nullptr;
    if (json_object_object_get_ex(node, "shell", &field)) {
        json_object* focused = nullptr;
        json_object_object_get_ex(node, "focused", &focused);
        views->push_back({int_field(node, "id"), string_field(node, "name"),
                          string_field(node, "app_id"), string_field(node, "shell"),
                          int_field(node, "pid"), here,
                          focused && json_object_get_boolean(focused)});
    }
    // sway lists floating windows apart from tiled ones. Nodes are visited depth first, tiled
    // children before floating ones, which sets the order of the views.
    for (const char* children : {"nodes", "floating_nodes"}) {
        json_object* list = nullptr;
        if (!json_object_object_get_ex(node, children, &list) ||
            !json_object_is_type(list, json_type_array))
            continue;
        for (size_t i = 0; i < json_object_array_length(list); i++)
            collect_views(json_object_array_get_idx(list, i), here, views);
    }
}

}  // namespace

bool sway_ipc_request(int fd, uint32_t type, const std::string& payload,
                      std::string* reply, int timeout_ms)
{
    char header[HEADER_SIZE];
    memcpy(header, MAGIC, MAGIC_SIZE);
    uint32_t size = uint32_t(payload.size());
    memcpy(header + MAGIC_SIZE, &size, 4);
    memcpy(header + MAGIC_SIZE + 4, &type, 4);
    if (fd < 0 || !write_all(fd, header, HEADER_SIZE) ||
        !write_all(fd, payload.data(), payload.size()))
        return false;
    // The time limit starts once the request is written and covers only the reply. A reply of
    // another type counts as a failure.
    uint32_t reply_type = 0;
    return read_message(fd, &reply_type, reply, now_ms() + timeout_ms) &&
        reply_type == type;
}

bool sway_ipc_open(SwayIpc* ipc, const std::string& socket_path, int timeout_ms)
{
    ipc->requests = ipc_connect(socket_path);
    ipc->events = ipc_connect(socket_path);
    std::string reply;
    // The events connection is subscribed before this returns, so changes made after a successful
    // open show up as events. If any step fails, whichever socket did open is closed again.
    bool subscribed =
        ipc->requests >= 0 && ipc->events >= 0 &&
        sway_ipc_request(ipc->events, SWAY_SUBSCRIBE, "[\"window\",\"workspace\"]",
                         &reply, timeout_ms) &&
        reply.find("true") != std::string::npos;
    if (!subscribed)
        sway_ipc_close(ipc);
    return subscribed;
}

void sway_ipc_close(SwayIpc* ipc)
{
    // Both descriptors are set to -1, so closing twice does no harm.
    for (int* fd : {&ipc->requests, &ipc->events}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

std::string sway_version(const std::string& socket_path, int timeout_ms)
{
    // Uses a connection of its own, so it needs no open SwayIpc. "" stands for any failure, from
    // connecting to parsing.
    int fd = ipc_connect(socket_path);
    std::string reply;
    bool answered = fd >= 0 &&
        sway_ipc_request(fd, SWAY_GET_VERSION, "", &reply, timeout_ms);
    if (fd >= 0)
        close(fd);
    json_object* version = answered ? parse(reply) : nullptr;
    std::string human = version ? string_field(version, "human_readable") : "";
    json_object_put(version);
    return human;
}

bool sway_command(SwayIpc* ipc, const std::string& commands)
{
    drain_events(ipc);
    std::string reply;
    if (!sway_ipc_request(ipc->requests, SWAY_RUN_COMMAND, commands, &reply,
                          REQUEST_TIMEOUT_MS))
        return false;
    json_object* results = parse(reply);
    bool all = results && json_object_is_type(results, json_type_array) &&
        json_object_array_length(results) > 0;
    // sway answers with one result per command, so "a; b" brings two. false means that at least
    // one failed; the others may still have taken effect.
    for (size_t i = 0; all && i < json_object_array_length(results); i++) {
        json_object* success = nullptr;
        all = json_object_object_get_ex(json_object_array_get_idx(results, i),
                                        "success", &success) &&
            json_object_get_boolean(success);
    }
    json_object_put(results);
    return all;
}

bool sway_views(SwayIpc* ipc, std::vector<SwayView>* views)
{
    drain_events(ipc);
    // Cleared before the request, so after a failure the list is empty and the lookups below
    // report nothing found.
    views->clear();
    std::string reply;
    if (!sway_ipc_request(ipc->requests, SWAY_GET_TREE, "", &reply,
                          REQUEST_TIMEOUT_MS))
        return false;
    json_object* tree = parse(reply);
    if (!tree)
        return false;
    collect_views(tree, "", views);
    json_object_put(tree);
    return true;
}

int64_t sway_focused_view(SwayIpc* ipc)
{
    std::vector<SwayView> views;
    sway_views(ipc, &views);
    for (const SwayView& view : views)
        if (view.focused)
            return view.id;
    // 0 means that no view has the focus, as on an empty workspace, but also that sway did not
    // answer.
    return 0;
}

int64_t sway_view_by_name(SwayIpc* ipc, const std::string& name)
{
    std::vector<SwayView> views;
    sway_views(ipc, &views);
    // The title must match exactly; of several views with the same title, the first in tree order
    // is returned.
    for (const SwayView& view : views)
        if (view.name == name)
            return view.id;
    return 0;
}

std::string sway_workspace_of(SwayIpc* ipc, int64_t view)
{
    std::vector<SwayView> views;
    sway_views(ipc, &views);
    for (const SwayView& listed : views)
        if (listed.id == view)
            return listed.workspace;
    return "";
}

bool sway_in_scratchpad(SwayIpc* ipc, int64_t view)
{
    // Also false when the view is gone or sway did not answer, so false alone does not prove that
    // the view is on a normal workspace.
    return sway_workspace_of(ipc, view) == SCRATCHPAD;
}

std::string sway_focused_workspace(SwayIpc* ipc)
{
    drain_events(ipc);
    std::string reply;
    if (!sway_ipc_request(ipc->requests, SWAY_GET_WORKSPACES, "", &reply,
                          REQUEST_TIMEOUT_MS))
        return "";
    json_object* workspaces = parse(reply);
    std::string focused;
    for (size_t i = 0; workspaces && json_object_is_type(workspaces, json_type_array) &&
                       i < json_object_array_length(workspaces);
         i++) {
        json_object* workspace = json_object_array_get_idx(workspaces, i);
        json_object* flag = nullptr;
        if (json_object_object_get_ex(workspace, "focused", &flag) &&
            json_object_get_boolean(flag))
            focused = string_field(workspace, "name");
    }
    json_object_put(workspaces);
    return focused;
}

bool sway_wait(SwayIpc* ipc, int timeout_ms, const std::string& what,
               const std::function<bool()>& done)
{
    // done is expected to query sway through the functions above. Their drain comes before their
    // request, so a change that the answer missed leaves its event unread, and the poll below
    // returns at once.
    int64_t start = now_ms();
    int64_t deadline = start + timeout_ms;
    for (;;) {
        // done() asked sway after every event before it was sent, so the
        // next change shows as an event still to come.
        if (done())
            return true;
        int64_t left = deadline - now_ms();
        if (left <= 0 || ipc->events < 0) {
            // One last check before giving up, which also covers a change that came just before
            // the deadline or before the events connection broke.
            if (done())
                return true;
            fprintf(stderr, "sway_wait: gave up waiting for %s after %lld ms (of %d)%s\n", what.c_str(),
                    (long long)(now_ms() - start), timeout_ms,
                    ipc->events < 0 ? ": the events connection broke" : "");
            return false;
        }
        pollfd readable{ipc->events, POLLIN, 0};
        // The events' content does not matter: any of them only leads to another call of done, and
        // an unrelated one costs no more than that.
        if (poll(&readable, 1, int(left)) == 1)
            drain_events(ipc);
    }
}
