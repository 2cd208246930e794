// xdg-dbus-proxy as a sandbox's bus: ready once it writes its byte.
#include "tests/support/sandboxed_bus.h"

#include <poll.h>
#include <unistd.h>

namespace {

constexpr int READY_MS = 5000;
constexpr int CALL_MS = 5000;

}  // namespace

// The proxy's stdout serves as the ready signal: the wait below ends at its first byte, after
// which clients can connect to address.
bool sandboxed_bus_start(SandboxedBus* sandbox, const std::string& bus_address,
                         const std::string& socket_path,
                         const std::vector<std::string>& variables)
{
    sandbox->address = "unix:path=" + socket_path;
    // --fd=1: one byte on stdout once the socket listens.
    if (!session_program_start(&sandbox->proxy,
                               {"xdg-dbus-proxy", "--fd=1", bus_address, socket_path,
                                "--filter", "--talk=org.freedesktop.portal.*"},
                               variables))
        return false;
    pollfd readable{sandbox->proxy.output, POLLIN, 0};
    char byte = 0;
    // poll also returns 1 when the proxy exits early and its output hangs up; read then gives 0
    // and the start fails without using up READY_MS.
    return poll(&readable, 1, READY_MS) == 1 && read(sandbox->proxy.output, &byte, 1) == 1;
}

void sandboxed_bus_stop(SandboxedBus* sandbox)
{
    session_program_stop(&sandbox->proxy);
}

ProgramRun bus_call_on(const std::string& address, const std::vector<std::string>& call)
{
    // env sets the address just before it runs gdbus, so it wins over a session address already in
    // the environment.
    std::vector<std::string> argv = {"env", "DBUS_SESSION_BUS_ADDRESS=" + address, "gdbus",
                                     "call", "--session"};
    argv.insert(argv.end(), call.begin(), call.end());
    return run_as_session_user(argv, CALL_MS);
}
