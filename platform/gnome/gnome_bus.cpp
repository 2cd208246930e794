// Session bus connections of one request, through sd-bus, every wait
// bounded by the request's deadline.
#include "platform/gnome/gnome_bus.h"

#include <cstdlib>

#include <systemd/sd-bus.h>

#include "platform/posix/monotonic_clock.h"

namespace {

// The time left until deadline_ms in microseconds, at least 1 (0 would be
// sd-bus's default of 25 s); 0 when none is left.
uint64_t usec_left(int64_t deadline_ms)
{
    int64_t left_ms = deadline_ms - monotonic_ms();
    return left_ms > 0 ? uint64_t(left_ms) * 1000 : 0;
}

}  // namespace

sd_bus* session_bus_open(int64_t deadline_ms)
{
    const char* address = getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
        return nullptr;
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0)
        return nullptr;
    bool ready = sd_bus_set_address(bus, address) >= 0 &&
        sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0;
    // sd_bus_start only begins the authentication and the Hello; a call
    // would then wait for them without a bound, so they are waited for
    // here.
    while (ready && sd_bus_is_ready(bus) <= 0) {
        int processed = sd_bus_process(bus, nullptr);
        if (processed > 0)
            continue;
        uint64_t left = usec_left(deadline_ms);
        ready = processed == 0 && left > 0 && sd_bus_wait(bus, left) >= 0;
    }
    if (!ready) {
        session_bus_close(bus);
        return nullptr;
    }
    return bus;
}

bool session_bus_call(sd_bus* bus, sd_bus_message* call, int64_t deadline_ms,
                      sd_bus_message** reply)
{
    *reply = nullptr;
    uint64_t left = usec_left(deadline_ms);
    if (left == 0)
        return false;
    if (sd_bus_call(bus, call, left, nullptr, reply) >= 0)
        return true;
    *reply = sd_bus_message_unref(*reply);
    return false;
}

void session_bus_close(sd_bus* bus)
{
    if (bus)
        sd_bus_close_unref(bus);
}
