// A module that serves several desktops over one connection (a Wayland
// display, the session bus) holds a table of ServedDesktop, one line a
// desktop, and opens the first whose offer the connection's peer makes.
// ServedBackend then names that desktop's ops and state, and the _op
// templates are the module's ops for a Request struct that holds one as
// its member served.
#pragma once

#include "platform/backends/desktop_backend.h"

template <typename Connection>
struct ServedDesktop {
    // What only this desktop offers on the connection: a Wayland global's
    // interface, a name on the bus.
    const char* offer;
    const RouteText* route;
    // The desktop's state over connection, or nullptr when it cannot serve
    // (nothing left open); the module closes the connection after ops.close.
    void* (*open)(Connection* connection, int64_t deadline_ms, DesktopReport* report);
    const DesktopOps* ops;
};

struct ServedBackend {
    const DesktopOps* ops;  // nullptr until one takes the request
    void* state;            // its state
};

template <typename Request>
const ServedBackend& served_of(void* state)
{
    return static_cast<Request*>(state)->served;
}

template <typename Request>
uint32_t served_count_op(void* state)
{
    const ServedBackend& served = served_of<Request>(state);
    return served.ops->count(served.state);
}

template <typename Request>
uint32_t served_copy_op(void* state, unsigned char* entries, uint32_t room)
{
    const ServedBackend& served = served_of<Request>(state);
    return served.ops->copy(served.state, entries, room);
}

template <typename Request>
HSWITCH served_own_handle_op(void* state, HWND hwnd, PID pid)
{
    const ServedBackend& served = served_of<Request>(state);
    return served.ops->own_handle(served.state, hwnd, pid);
}

template <typename Request>
uint32_t served_switch_op(void* state, HSWITCH hswitch)
{
    const ServedBackend& served = served_of<Request>(state);
    return served.ops->switch_to(served.state, hswitch);
}

// The module's ops for Request, whose close is the module's own.
template <typename Request, void (*close)(void* state)>
constexpr DesktopOps SERVED_OPS = {
    served_count_op<Request>, served_copy_op<Request>, served_own_handle_op<Request>,
    served_switch_op<Request>, close,
};
