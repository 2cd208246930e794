// The session bus for one request, through sd-bus: a connection of the
// request's own, and method calls and waits that all end by the request's
// deadline (monotonic_ms). Shared by the backends that talk to a desktop
// over D-Bus.
#pragma once

#include <cstddef>
#include <cstdint>

typedef struct sd_bus sd_bus;
typedef struct sd_bus_message sd_bus_message;

// D-Bus names are at most 255 bytes.
constexpr uint32_t BUS_NAME_ROOM = 256;

// The longest message that the connection takes in, header and body: room
// for the largest list a desktop sends (ENTRY_LIST_MAX windows with long
// titles) with the request's other memory beside it. A longer one fails
// the connection as soon as its header has come, before sd-bus reads it.
constexpr uint64_t SESSION_BUS_MESSAGE_MAX = 32u << 20;

// How many bytes the relay holds at once each way.
constexpr uint32_t SESSION_BUS_RELAY_ROOM = 64u << 10;

// One request's connection. sd-bus reads whole messages, whatever their
// size, so it never reads the bus itself: its socket is one end of a
// socket pair, and the waits below move the bytes between the other end
// and the bus's socket, looking at each incoming message's header before
// any of it goes on. sd is for building and sending messages; reading
// and waiting go through the procedures here.
struct SessionBus {
    sd_bus* sd;
    int bus_fd;    // the bus's socket, which only the relay reads
    int relay_fd;  // the pair's end that the relay has; sd-bus has the other
    bool failed;   // a message refused or a socket broken: every wait fails
    bool bus_ended;     // the bus hung up: sd-bus sees the end once all is in
    bool in_handshake;  // the bus's authentication lines are still coming
    uint32_t line_length;     // of the handshake line coming, so far
    uint32_t handshake_bytes; // of all its lines so far
    uint64_t message_left;    // bytes of the incoming message not looked at yet
    // From the bus to sd-bus: [in_start, in_checked) may go on,
    // [in_checked, in_end) waits for the rest of a header.
    uint32_t in_start, in_checked, in_end;
    uint32_t out_start, out_end;  // from sd-bus to the bus
    uint8_t in[SESSION_BUS_RELAY_ROOM];
    uint8_t out[SESSION_BUS_RELAY_ROOM];
};

// A new connection to the bus that DBUS_SESSION_BUS_ADDRESS names (read as
// sd-bus reads it, with secure_getenv), connected, its authentication and
// Hello under way: calls made at once queue behind them and go out with
// them, so that registering with the bus costs no round trip of its own. A
// bus that never answers fails the first call. nullptr when the variable
// is unset or empty (never sd-bus's fallback of $XDG_RUNTIME_DIR/bus), the
// deadline has passed, or the bus cannot be connected to. Never the
// default bus object of sd-bus: a connection belongs to one request, so
// requests on several threads share none.
SessionBus* session_bus_open(int64_t deadline_ms);

// Sends what is still queued, until deadline_ms at most (one try without
// waiting once it has passed; none once the connection failed), then
// closes and frees the connection. Nothing for nullptr.
void session_bus_close(SessionBus* bus, int64_t deadline_ms);

// Dispatches incoming messages to the connection's handlers (its exported
// objects, its calls' reply callbacks) until until(subject) holds. false
// when the connection fails (a message over SESSION_BUS_MESSAGE_MAX among
// them) or deadline_ms passes first.
bool session_bus_wait_until(SessionBus* bus, int64_t deadline_ms,
                            bool (*until)(const void* subject), const void* subject);

// Sends call and waits for its reply until deadline_ms, dispatching other
// messages meanwhile. The method return, which the caller unrefs, or
// nullptr on an error reply, a broken connection or the deadline.
sd_bus_message* session_bus_call(SessionBus* bus, sd_bus_message* call, int64_t deadline_ms);

// The connection's unique name on the bus, once its Hello is answered
// (by deadline_ms): valid while the connection lives. false when it was
// not answered in time or the connection failed.
bool session_bus_unique_name(SessionBus* bus, int64_t deadline_ms, const char** unique);

// A desktop on the request's bus: the connection, and the unique name of
// the one that owned the desktop's well-known name when the request asked,
// which every call of the request goes to.
struct BusPeer {
    SessionBus* bus;
    char owner[BUS_NAME_ROOM];
};

constexpr uint32_t SESSION_BUS_NAMES_MAX = 4;

// Which of names (at most SESSION_BUS_NAMES_MAX, asked all at once) is the
// first, in their order, that has an owner: its index, with the owner's
// unique name in owner; -1 when none has, or not all were answered by
// deadline_ms.
int session_bus_first_owned(SessionBus* bus, int64_t deadline_ms, const char* const* names,
                            uint32_t count, char (&owner)[BUS_NAME_ROOM]);

// text is a unique connection name as the reference bus daemon gives them,
// ":" digits "." digits, with nothing else in it: safe to put into a
// script or a file name.
bool session_bus_unique_name_valid(const char* text);
