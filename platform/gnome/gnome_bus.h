// The session bus for one request through sd-bus: opening it from the
// session's own variable, and method calls that end by the request's
// deadline. Nothing here knows GNOME; it is what any backend over the
// session bus needs.
#pragma once

#include <cstdint>

struct sd_bus;
struct sd_bus_message;

// A client connection to the bus that DBUS_SESSION_BUS_ADDRESS names,
// returned once the bus has answered its Hello. nullptr when the variable
// is unset or empty (no default address is tried), the bus cannot be
// reached, or it does not answer by deadline_ms (monotonic_ms()).
sd_bus* session_bus_open(int64_t deadline_ms);

// Sends call and waits for its reply until deadline_ms; *reply is the
// reply, for the caller to unref, or nullptr. false when the time is up
// before the call, the bus broke, the call timed out or was answered with
// an error.
bool session_bus_call(sd_bus* bus, sd_bus_message* call, int64_t deadline_ms,
                      sd_bus_message** reply);

// Closes the connection without waiting for anything; safe with nullptr.
void session_bus_close(sd_bus* bus);
