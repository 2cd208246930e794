// kova-bus-peer MODE [SIZE]: a client of the session bus that
// DBUS_SESSION_BUS_ADDRESS names, owning org.gnome.Shell, that does on
// demand what no shell does:
//   reply SIZE    answers every method call with one string of SIZE bytes
//   signal SIZE   answers none; sends the caller, to its unique name, a
//                 signal with one string of SIZE bytes for each call
//   bare          answers every call with UnknownMethod, as a shell
//                 without kova's extension does
// It writes "ready" on stdout once it owns the name. SIGTERM ends it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <systemd/sd-bus.h>

namespace {

enum Mode { REPLY, SIGNAL, BARE };

struct Peer {
    Mode mode;
    std::string text;  // the string each huge message carries
};

int on_message(sd_bus_message* message, void* data, sd_bus_error*)
{
    auto* peer = static_cast<Peer*>(data);
    if (!sd_bus_message_is_method_call(message, nullptr, nullptr))
        return 0;
    const char* sender = sd_bus_message_get_sender(message);
    if (!sender || strcmp(sender, "org.freedesktop.DBus") == 0)
        return 0;
    sd_bus* bus = sd_bus_message_get_bus(message);
    if (peer->mode == BARE) {
        sd_bus_reply_method_errorf(message, SD_BUS_ERROR_UNKNOWN_METHOD, "no such method");
        return 1;
    }
    sd_bus_message* sent = nullptr;
    int made = peer->mode == REPLY
        ? sd_bus_message_new_method_return(message, &sent)
        : sd_bus_message_new_signal(bus, &sent, "/invalid/flood", "invalid.Flood", "Flood");
    if (made >= 0 && peer->mode == SIGNAL)
        made = sd_bus_message_set_destination(sent, sender);
    if (made >= 0 && sd_bus_message_append(sent, "s", peer->text.c_str()) >= 0)
        sd_bus_send(bus, sent, nullptr);
    sd_bus_message_unref(sent);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Peer peer = {BARE, ""};
    if (argc == 3 && strcmp(argv[1], "reply") == 0)
        peer.mode = REPLY;
    else if (argc == 3 && strcmp(argv[1], "signal") == 0)
        peer.mode = SIGNAL;
    else if (!(argc == 2 && strcmp(argv[1], "bare") == 0)) {
        fprintf(stderr, "usage: kova-bus-peer reply SIZE | signal SIZE | bare\n");
        return 2;
    }
    if (peer.mode != BARE)
        peer.text.assign(strtoul(argv[2], nullptr, 10), 'x');
    sd_bus* bus = nullptr;
    sd_bus_slot* filter = nullptr;
    if (sd_bus_open_user(&bus) < 0 || sd_bus_add_filter(bus, &filter, on_message, &peer) < 0 ||
        sd_bus_request_name(bus, "org.gnome.Shell", 0) < 0) {
        fprintf(stderr, "kova-bus-peer: no bus, or org.gnome.Shell taken\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);
    for (;;) {
        int processed = sd_bus_process(bus, nullptr);
        if (processed < 0)
            return 1;
        if (processed == 0 && sd_bus_wait(bus, UINT64_MAX) < 0)
            return 1;
    }
}
