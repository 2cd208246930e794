// kova-test-forger FOLDER: a client of the session bus that tries to steer
// kova's KWin script route as any program of the session could. For every
// connection that joins the bus (NameOwnerChanged), at once, it writes a
// script into FOLDER and has KWin load and start it: the script calls that
// connection's org.kova.KWinScript List with a made-up window, "FORGED -
// window", and Activated with whatever id comes back, in the calls' form
// without a secret and with a guessed one, and unloads itself after 3 s.
// Prints "ready" once it hears the bus, then runs until stdin ends.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <systemd/sd-bus.h>

namespace {

struct Forger {
    sd_bus* bus;
    const char* own_name;
    std::string folder;
    int scripts;
};

std::string script_for(const std::string& target, const std::string& name)
{
    return "(function () {\n"
           "    var target = \"" + target + "\";\n"
           "    var path = \"/org/kova/KWinScript\", face = \"org.kova.KWinScript\";\n"
           "    var titles = [\"FORGED - window\"];\n"
           "    var records = [\"{00000000-0000-0000-0000-00000000f0f0} 0 n\"];\n"
           "    var guess = \"0123456789abcdef0123456789abcdef\";\n"
           "    function activated(id) {\n"
           "        if (typeof id !== \"string\" || id === \"\")\n"
           "            return;\n"
           "        callDBus(target, path, face, \"Activated\", id);\n"
           "        callDBus(target, path, face, \"Activated\", guess, id);\n"
           "    }\n"
           "    callDBus(target, path, face, \"List\", titles, records, activated);\n"
           "    callDBus(target, path, face, \"List\", guess, titles, records, activated);\n"
           "    var limit = new QTimer();\n"
           "    limit.singleShot = true;\n"
           "    limit.interval = 3000;\n"
           "    limit.timeout.connect(function () {\n"
           "        callDBus(\"org.kde.KWin\", \"/Scripting\", \"org.kde.kwin.Scripting\",\n"
           "                 \"unloadScript\", \"" + name + "\");\n"
           "    });\n"
           "    limit.start();\n"
           "})();\n";
}

bool scripting_send(sd_bus* bus, const char* member, const char* path, const char* name)
{
    sd_bus_message* call = nullptr;
    bool sent = sd_bus_message_new_method_call(bus, &call, "org.kde.KWin", "/Scripting",
                                               "org.kde.kwin.Scripting", member) >= 0 &&
        (!path || sd_bus_message_append(call, "ss", path, name) >= 0) &&
        sd_bus_message_set_expect_reply(call, 0) >= 0 && sd_bus_send(bus, call, nullptr) >= 0;
    sd_bus_message_unref(call);
    return sent;
}

// A new unique name: a script for it, loaded and started without waiting.
int on_name_owner_changed(sd_bus_message* signal, void* data, sd_bus_error*)
{
    auto* forger = static_cast<Forger*>(data);
    const char* name = nullptr;
    const char* old_owner = nullptr;
    const char* new_owner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &old_owner, &new_owner) < 0 ||
        name[0] != ':' || old_owner[0] != '\0' || new_owner[0] == '\0' ||
        strcmp(name, forger->own_name) == 0)
        return 0;
    std::string script = "forged-" + std::to_string(getpid()) + "-" +
        std::to_string(++forger->scripts);
    std::string path = forger->folder + "/" + script + ".js";
    std::string text = script_for(name, script);
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        close(fd);
    if (written && scripting_send(forger->bus, "loadScript", path.c_str(), script.c_str()))
        scripting_send(forger->bus, "start", nullptr, nullptr);
    sd_bus_flush(forger->bus);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fputs("usage: kova-test-forger FOLDER\n", stderr);
        return 2;
    }
    Forger forger{nullptr, nullptr, argv[1], 0};
    if (sd_bus_open_user(&forger.bus) < 0 ||
        sd_bus_get_unique_name(forger.bus, &forger.own_name) < 0 ||
        sd_bus_match_signal(forger.bus, nullptr, "org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus",
                            "NameOwnerChanged", on_name_owner_changed, &forger) < 0) {
        fputs("kova-test-forger: cannot hear the session bus\n", stderr);
        return 1;
    }
    puts("ready");
    fflush(stdout);
    for (;;) {
        int processed;
        while ((processed = sd_bus_process(forger.bus, nullptr)) > 0) {
        }
        if (processed < 0)
            break;
        pollfd watched[2] = {{0, POLLIN, 0}, {sd_bus_get_fd(forger.bus), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0)
            break;
        char buffer[64];
        if (watched[0].revents && read(0, buffer, sizeof buffer) <= 0)
            break;
    }
    sd_bus_flush_close_unref(forger.bus);
    return 0;
}
