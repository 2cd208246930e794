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

// A new connection to the bus that DBUS_SESSION_BUS_ADDRESS names (read as
// sd-bus reads it, with secure_getenv), connected, its authentication and
// Hello under way: calls made at once queue behind them and go out with
// them, so that registering with the bus costs no round trip of its own. A
// bus that never answers fails the first call. nullptr when the variable
// is unset or empty (never sd-bus's fallback of $XDG_RUNTIME_DIR/bus), the
// deadline has passed, or the bus cannot be connected to. Never the
// default bus object of sd-bus: a connection belongs to one request, so
// requests on several threads share none.
sd_bus* session_bus_open(int64_t deadline_ms);

// Sends what is still queued, until deadline_ms at most (one try without
// waiting once it has passed), then closes and frees the connection.
// Nothing for nullptr.
void session_bus_close(sd_bus* bus, int64_t deadline_ms);

// Dispatches incoming messages to the connection's handlers (its exported
// objects, its calls' reply callbacks) until until(subject) holds. false
// when the connection fails or deadline_ms passes first.
bool session_bus_wait_until(sd_bus* bus, int64_t deadline_ms,
                            bool (*until)(const void* subject), const void* subject);

// Sends call and waits for its reply until deadline_ms, dispatching other
// messages meanwhile. The method return, which the caller unrefs, or
// nullptr on an error reply, a broken connection or the deadline.
sd_bus_message* session_bus_call(sd_bus* bus, sd_bus_message* call, int64_t deadline_ms);

// The connection's unique name on the bus, once its Hello is answered
// (by deadline_ms): valid while the connection lives. false when it was
// not answered in time or the connection failed.
bool session_bus_unique_name(sd_bus* bus, int64_t deadline_ms, const char** unique);

constexpr uint32_t SESSION_BUS_NAMES_MAX = 4;

// Which of names (at most SESSION_BUS_NAMES_MAX, asked all at once) is the
// first, in their order, that has an owner: its index, with the owner's
// unique name in owner; -1 when none has, or not all were answered by
// deadline_ms.
int session_bus_first_owned(sd_bus* bus, int64_t deadline_ms, const char* const* names,
                            uint32_t count, char (&owner)[BUS_NAME_ROOM]);

// text is a unique connection name as the reference bus daemon gives them,
// ":" digits "." digits, with nothing else in it: safe to put into a
// script or a file name.
bool session_bus_unique_name_valid(const char* text);
