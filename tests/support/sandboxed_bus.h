// The session bus as a sandboxed program has it: xdg-dbus-proxy in front
// of the bus with the filter that a Flatpak sandbox gets by default (it
// may talk to the bus itself and to the desktop portals, and to nothing
// else), run as the session's user.
#pragma once

#include <string>
#include <vector>

#include "tests/support/sway_test_desktop.h"

struct SandboxedBus {
    SessionProgram proxy;
    std::string address;  // DBUS_SESSION_BUS_ADDRESS inside the sandbox
};

// Starts the proxy for the bus at bus_address, its socket at
// socket_path, with the session's variables; returns once it says it is
// ready. false when it does not within 5 s.
bool sandboxed_bus_start(SandboxedBus* sandbox, const std::string& bus_address,
                         const std::string& socket_path,
                         const std::vector<std::string>& variables);

void sandboxed_bus_stop(SandboxedBus* sandbox);

// gdbus call, as the session's user, on the bus at address.
ProgramRun bus_call_on(const std::string& address, const std::vector<std::string>& call);
