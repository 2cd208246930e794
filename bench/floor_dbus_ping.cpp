// kova_floor_dbus_ping NAME: the least D-Bus client: open the session bus
// (its Hello included) and ping NAME once (org.freedesktop.DBus.Peer.Ping).
// Exit 0 once answered. The floor of a D-Bus route's request.
#include <systemd/sd-bus.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return 1;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int called = sd_bus_call_method(bus, argv[1], "/", "org.freedesktop.DBus.Peer",
                                    "Ping", &error, nullptr, "");
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return called < 0 ? 1 : 0;
}
