// kova_floor_dbus_ping NAME [PATH INTERFACE PROPERTY]: the least D-Bus
// client: open the session bus (its Hello included) and ping NAME once
// (org.freedesktop.DBus.Peer.Ping). Exit 0 once answered. The floor of a
// D-Bus route's request.
// With PATH, INTERFACE and PROPERTY it asks NAME for that property
// (org.freedesktop.DBus.Properties.Get) instead: a call that the peer's
// own code answers, on its main loop, where the peer's D-Bus library
// answers a ping by itself.
#include <systemd/sd-bus.h>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 5)
        return 2;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return 1;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int called = argc == 2
        ? sd_bus_call_method(bus, argv[1], "/", "org.freedesktop.DBus.Peer", "Ping", &error,
                             nullptr, "")
        : sd_bus_call_method(bus, argv[1], argv[2], "org.freedesktop.DBus.Properties", "Get",
                             &error, &reply, "ss", argv[3], argv[4]);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return called < 0 ? 1 : 0;
}
