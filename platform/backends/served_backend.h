// A module that serves two desktops over one connection hands every call
// of the request to the backend that took it: ServedBackend names that
// backend and its state, and the _op templates are the module's ops for a
// Request struct that holds one as its member served.
#pragma once

#include "platform/backends/desktop_backend.h"

struct ServedBackend {
    const DesktopBackend* backend;  // nullptr until one takes the request
    void* state;                    // its state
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
    return served.backend->count(served.state);
}

template <typename Request>
uint32_t served_copy_op(void* state, SWENTRY* entries, uint32_t room)
{
    const ServedBackend& served = served_of<Request>(state);
    return served.backend->copy(served.state, entries, room);
}

template <typename Request>
HSWITCH served_own_handle_op(void* state, HWND hwnd, PID pid)
{
    const ServedBackend& served = served_of<Request>(state);
    return served.backend->own_handle(served.state, hwnd, pid);
}

template <typename Request>
uint32_t served_switch_op(void* state, HSWITCH hswitch)
{
    const ServedBackend& served = served_of<Request>(state);
    return served.backend->switch_to(served.state, hswitch);
}
