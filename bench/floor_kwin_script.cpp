// kova_floor_kwin_script: the least client of KWin's scripting. It opens
// the session bus (its Hello included), exports one method, and has KWin
// load and start a one-line script that calls that method and unloads
// itself; it exits 0 once the call came. The floor of the KWin script
// route's request: what any program pays that has KWin run a script for
// it, where a ping pays none of KWin's script engine.
#include <fcntl.h>
#include <stdlib.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr uint64_t WAIT_US = 5'000'000;

int on_done(sd_bus_message* call, void* userdata, sd_bus_error*)
{
    *static_cast<bool*>(userdata) = true;
    return sd_bus_reply_method_return(call, "");
}

const sd_bus_vtable FLOOR_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Done", "", "", on_done, 0),
    SD_BUS_VTABLE_END,
};

uint64_t now_us()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000 + uint64_t(now.tv_nsec) / 1000;
}

// The script file under XDG_RUNTIME_DIR, 0600, named after the bus name.
std::string write_script(const char* unique, const std::string& name)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return "";
    std::string path = std::string(runtime) + "/" + name + ".js";
    std::string text = "callDBus(\"" + std::string(unique) +
        "\", \"/floor\", \"invalid.kova.Floor\", \"Done\");\n"
        "callDBus(\"org.kde.KWin\", \"/Scripting\", \"org.kde.kwin.Scripting\", "
        "\"unloadScript\", \"" + name + "\");\n";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return "";
    bool written = write(fd, text.data(), text.size()) == ssize_t(text.size());
    close(fd);
    if (!written) {
        unlink(path.c_str());
        return "";
    }
    return path;
}

}  // namespace

int main()
{
    sd_bus* bus = nullptr;
    const char* unique = nullptr;
    bool done = false;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/floor", "invalid.kova.Floor", FLOOR_VTABLE,
                                 &done) < 0 ||
        sd_bus_get_unique_name(bus, &unique) < 0)
        return 1;
    // ":1.42" as "kova-floor-1-42": a name KWin takes, never used twice.
    std::string name = "kova-floor-" + std::string(unique + 1);
    for (char& c : name)
        if (c == '.')
            c = '-';
    std::string path = write_script(unique, name);
    if (path.empty())
        return 1;
    // loadScript, then start at once, as kova sends them.
    sd_bus_message* load = nullptr;
    sd_bus_message* start = nullptr;
    bool sent =
        sd_bus_message_new_method_call(bus, &load, "org.kde.KWin", "/Scripting",
                                       "org.kde.kwin.Scripting", "loadScript") >= 0 &&
        sd_bus_message_append(load, "ss", path.c_str(), name.c_str()) >= 0 &&
        sd_bus_message_set_expect_reply(load, 0) >= 0 && sd_bus_send(bus, load, nullptr) >= 0 &&
        sd_bus_message_new_method_call(bus, &start, "org.kde.KWin", "/Scripting",
                                       "org.kde.kwin.Scripting", "start") >= 0 &&
        sd_bus_message_set_expect_reply(start, 0) >= 0 && sd_bus_send(bus, start, nullptr) >= 0;
    sd_bus_message_unref(load);
    sd_bus_message_unref(start);
    uint64_t deadline = now_us() + WAIT_US;
    while (sent && !done && now_us() < deadline) {
        int processed = sd_bus_process(bus, nullptr);
        if (processed < 0)
            break;
        if (processed == 0 && sd_bus_wait(bus, deadline - now_us()) < 0)
            break;
    }
    unlink(path.c_str());
    sd_bus_flush_close_unref(bus);
    return done ? 0 : 1;
}
