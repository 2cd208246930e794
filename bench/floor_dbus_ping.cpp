// kova_floor_dbus_ping NAME [PATH INTERFACE PROPERTY]: the least D-Bus
// client: open the session bus and ping NAME once
// (org.freedesktop.DBus.Peer.Ping), the call sent at once behind the
// bus's Hello rather than after its answer. Exit 0 once answered. The
// floor of a D-Bus route's request.
// With PATH, INTERFACE and PROPERTY it asks NAME for that property
// (org.freedesktop.DBus.Properties.Get) instead: a call that the peer's
// own code answers, on its main loop, where the peer's D-Bus library
// answers a ping by itself.
#include <systemd/sd-bus.h>

namespace {

int answer = 0;  // 1 answered, -1 an error reply

int answered(sd_bus_message* reply, void*, sd_bus_error*)
{
    answer = sd_bus_message_is_method_error(reply, nullptr) ? -1 : 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 5)
        return 2;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return 1;
    int called = argc == 2
        ? sd_bus_call_method_async(bus, nullptr, argv[1], "/", "org.freedesktop.DBus.Peer",
                                   "Ping", answered, nullptr, "")
        : sd_bus_call_method_async(bus, nullptr, argv[1], argv[2],
                                   "org.freedesktop.DBus.Properties", "Get", answered,
                                   nullptr, "ss", argv[3], argv[4]);
    while (called >= 0 && answer == 0) {
        called = sd_bus_process(bus, nullptr);
        if (called == 0)
            called = sd_bus_wait(bus, UINT64_MAX);
    }
    sd_bus_flush_close_unref(bus);
    return answer == 1 ? 0 : 1;
}
