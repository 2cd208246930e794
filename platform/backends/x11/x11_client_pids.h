// The process id of a window's client as the X server knows it: X-Resource
// 1.2's QueryClientIds with the local client pid mask, which the server
// answers from the client's socket (SO_PEERCRED). A client over TCP or
// from another host has none, and a server without the extension gives
// none. The request is kova's own over libxcb's extension interface (the
// types of xcb-res, not its library, whose loading alone would cost a lone
// "*" more than the request does); the reply is decoded from its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/backends/x11/x11_session.h"

struct X11ClientPids {
    unsigned int sequence;
    bool asked;
    uint32_t resource_mask;  // the client bits of a resource id are the rest
};

// Asks the server whether it has the extension, without waiting: the
// answer then comes with the requests sent after it.
void x11_client_pids_prefetch(xcb_connection_t* connection);

// Sends the query for the clients of count windows (one query each), with
// the caller's batch; nothing is asked when the server has no X-Resource.
// false when out of memory.
bool x11_client_pids_ask(xcb_connection_t* connection, const X11Window* windows,
                         uint32_t count, X11ClientPids* asked);

// Drops the answer of a query that is no longer wanted.
void x11_client_pids_discard(xcb_connection_t* connection, X11ClientPids* asked);

// The answer: pids[i] the process of the client of windows[i].window where the server
// named one, else left as it is. A server whose X-Resource is older than
// 1.2 answers the query with an error: none then.
void x11_client_pids_take(xcb_connection_t* connection, X11ClientPids* asked,
                          const X11Window* windows, uint32_t count, uint32_t* pids);

// The decode of a QueryClientIds reply of length bytes, as above. Pure,
// so tests feed bytes; a value that runs past the reply ends the decode,
// one that is no pid of four bytes is passed over.
void x11_client_pids_decode(const uint8_t* reply, size_t length, uint32_t resource_mask,
                            const X11Window* windows, uint32_t count, uint32_t* pids);
