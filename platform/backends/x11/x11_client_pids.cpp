// X-Resource's QueryClientIds, sent and decoded by kova itself.
#include "platform/backends/x11/x11_client_pids.h"

#include <sys/uio.h>
#include <xcb/res.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>

#include "platform/backends/x11/x11_key_place.h"

namespace {

// libxcb keys an extension's data by this object's address.
xcb_extension_t X_RESOURCE = {"X-Resource", 0};

// A reply's fixed part, and each value's, in bytes.
constexpr size_t REPLY_HEADER = 32;
constexpr size_t VALUE_HEADER = 12;

uint32_t word_at(const uint8_t* bytes)
{
    uint32_t word;
    memcpy(&word, bytes, sizeof word);  // in the client's byte order, as xcb reads
    return word;
}

}  // namespace

void x11_client_pids_prefetch(xcb_connection_t* connection)
{
    xcb_prefetch_extension_data(connection, &X_RESOURCE);
}

bool x11_client_pids_ask(xcb_connection_t* connection, const X11Window* windows,
                         uint32_t count, X11ClientPids* asked)
{
    *asked = {};
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &X_RESOURCE);
    if (!extension || !extension->present || count == 0)
        return true;
    auto* queries = static_cast<xcb_res_client_id_spec_t*>(
        calloc(count, sizeof(xcb_res_client_id_spec_t)));
    if (!queries)
        return false;
    asked->resource_mask = xcb_get_setup(connection)->resource_id_mask;
    for (uint32_t i = 0; i < count; i++)
        queries[i] = {windows[i].window & ~asked->resource_mask,
                      XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    // As xcb's generated requests are laid out: two parts before the
    // request for xcb's own use, each part followed by its padding.
    static const xcb_protocol_request_t REQUEST = {4, &X_RESOURCE, XCB_RES_QUERY_CLIENT_IDS, 0};
    xcb_res_query_client_ids_request_t header{};
    header.num_specs = count;
    iovec parts[6] = {};
    parts[2] = {&header, sizeof header};
    parts[3] = {nullptr, -parts[2].iov_len & 3};
    parts[4] = {queries, size_t(count) * sizeof(xcb_res_client_id_spec_t)};
    parts[5] = {nullptr, -parts[4].iov_len & 3};
    asked->sequence = xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &REQUEST);
    asked->asked = true;
    free(queries);
    return true;
}

void x11_client_pids_discard(xcb_connection_t* connection, X11ClientPids* asked)
{
    if (asked->asked)
        xcb_discard_reply(connection, asked->sequence);
    asked->asked = false;
}

void x11_client_pids_take(xcb_connection_t* connection, X11ClientPids* asked,
                          const X11Window* windows, uint32_t count, uint32_t* pids)
{
    if (!asked->asked)
        return;
    asked->asked = false;
    xcb_generic_error_t* error = nullptr;
    auto* reply = static_cast<uint8_t*>(xcb_wait_for_reply(connection, asked->sequence, &error));
    free(error);
    if (!reply)
        return;
    // The reply's length counts the 4-byte words past its first 32 bytes.
    size_t length = REPLY_HEADER + size_t(word_at(reply + 4)) * 4;
    x11_client_pids_decode(reply, length, asked->resource_mask, windows, count, pids);
    free(reply);
}

namespace {

// Sets pid for each window of client: by a search of the sorted clients,
// or, without them (no memory), by a look at every window.
void give_pid(const X11KeyPlace* sorted, const X11Window* windows, uint32_t count,
              uint32_t resource_mask, uint32_t client, uint32_t pid, uint32_t* pids)
{
    if (!sorted) {
        for (uint32_t i = 0; i < count; i++)
            if ((windows[i].window & ~resource_mask) == client)
                pids[i] = pid;
        return;
    }
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high) {
        uint32_t middle = low + (high - low) / 2;
        if (sorted[middle].key < client)
            low = middle + 1;
        else
            high = middle;
    }
    for (uint32_t i = low; i < count && sorted[i].key == client; i++)
        pids[sorted[i].place] = pid;
}

}  // namespace

void x11_client_pids_decode(const uint8_t* reply, size_t length, uint32_t resource_mask,
                            const X11Window* windows, uint32_t count, uint32_t* pids)
{
    if (length < REPLY_HEADER)
        return;
    // Each value is matched to its windows by a search, so that a reply of
    // as many values as windows costs no more than a sort of them.
    auto* sorted = static_cast<X11KeyPlace*>(calloc(size_t(count) + 1, sizeof(X11KeyPlace)));
    for (uint32_t i = 0; sorted && i < count; i++)
        sorted[i] = {windows[i].window & ~resource_mask, i};
    if (sorted)
        qsort(sorted, count, sizeof(X11KeyPlace), x11_key_place_order);
    uint32_t values = word_at(reply + 8);
    size_t at = REPLY_HEADER;
    for (uint32_t v = 0; v < values && length - at >= VALUE_HEADER; v++) {
        uint32_t client = word_at(reply + at);
        uint32_t mask = word_at(reply + at + 4);
        uint32_t bytes = word_at(reply + at + 8);
        at += VALUE_HEADER;
        if (bytes > length - at)
            break;
        if (mask == XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID && bytes == 4)
            give_pid(sorted, windows, count, resource_mask, client, word_at(reply + at), pids);
        at += bytes;
    }
    free(sorted);
}
