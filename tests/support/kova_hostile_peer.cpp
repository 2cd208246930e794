// kova-hostile-peer MODE [ARGUMENT...]: a desktop of the tests' own that
// speaks the wire protocols itself, over plain blocking sockets, so that it
// can send what no real desktop sends, as fast as the socket takes it:
//   sway-events SIZE       sway's IPC: answers GET_VERSION as sway, then
//                          answers any other request with window events of
//                          SIZE payload bytes, without end
//   sway-tree COUNT PAD    sway's IPC: answers GET_TREE with a tree of COUNT
//                          views titled "Window N" (N from 1), each with a
//                          field of PAD bytes that kova passes over
//   wayland-toplevels N    a Wayland compositor that offers wl_seat and
//                          foreign-toplevel, and announces N toplevels
//                          titled "Window N" (N from 1) as the manager is
//                          bound; 0: announces without end
//   wayland-flood          a Wayland compositor that answers the registry
//                          with globals without end, never its sync
//   wayland-error TEXT     a Wayland compositor that answers the first
//                          request with wl_display.error, message TEXT
//   wayland-bare           a Wayland compositor that offers a wl_seat and no
//                          window list
// The sway modes listen on sway-ipc.sock in XDG_RUNTIME_DIR, and then on
// wayland-1 there, which they never answer: its socket tells that both are
// ready. The Wayland modes listen on wayland-1. Clients are served one at a
// time, each until it closes. SIGTERM ends it.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// ---- the socket

int listen_at(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return -1;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    unlink(path.c_str());
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0)
        return -1;
    return fd;
}

bool read_all(int fd, void* to, size_t length)
{
    auto* bytes = static_cast<uint8_t*>(to);
    for (size_t done = 0; done < length;) {
        ssize_t got = read(fd, bytes + done, length - done);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

bool write_all(int fd, const void* from, size_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(from);
    for (size_t done = 0; done < length;) {
        ssize_t wrote = send(fd, bytes + done, length - done, MSG_NOSIGNAL);
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

// What is written, gathered and sent in large writes.
struct Out {
    int fd;
    std::string bytes;
};

bool flush(Out* out)
{
    bool sent = write_all(out->fd, out->bytes.data(), out->bytes.size());
    out->bytes.clear();
    return sent;
}

bool gather(Out* out, const std::string& bytes)
{
    out->bytes += bytes;
    return out->bytes.size() < (64u << 10) || flush(out);
}

// ---- sway's IPC

constexpr uint32_t GET_TREE = 4;
constexpr uint32_t GET_VERSION = 7;
constexpr uint32_t WINDOW_EVENT = 0x80000003u;

std::string sway_message(uint32_t type, const std::string& payload)
{
    std::string message = "i3-ipc";
    uint32_t length = uint32_t(payload.size());
    message.append(reinterpret_cast<const char*>(&length), 4);
    message.append(reinterpret_cast<const char*>(&type), 4);
    return message + payload;
}

std::string sway_tree(uint32_t count, uint32_t pad)
{
    std::string filler(pad, 'x');
    std::string tree =
        "{\"id\":1,\"type\":\"root\",\"name\":\"root\",\"nodes\":[{\"id\":2,"
        "\"type\":\"output\",\"name\":\"HEADLESS-1\",\"nodes\":[{\"id\":3,"
        "\"type\":\"workspace\",\"name\":\"1\",\"floating_nodes\":[],\"nodes\":[";
    for (uint32_t i = 1; i <= count; i++) {
        if (i > 1)
            tree += ',';
        tree += "{\"id\":" + std::to_string(i + 3) + ",\"type\":\"con\",\"pid\":" +
            std::to_string(1000 + i) + ",\"name\":\"Window " + std::to_string(i) +
            "\",\"pad\":\"" + filler + "\",\"nodes\":[],\"floating_nodes\":[]}";
    }
    return tree + "]}]}]}";
}

void serve_sway(int fd, const char* mode, uint32_t first, uint32_t second)
{
    bool events = strcmp(mode, "sway-events") == 0;
    std::string tree = events ? "" : sway_tree(first, second);
    std::string event(first, ' ');
    if (first >= 2)
        event = "{" + std::string(first - 2, ' ') + "}";
    std::string streamed = sway_message(WINDOW_EVENT, event);
    Out out{fd, ""};
    for (;;) {
        char header[14];
        uint32_t length = 0;
        uint32_t type = 0;
        if (!read_all(fd, header, sizeof header))
            return;
        memcpy(&length, header + 6, 4);
        memcpy(&type, header + 10, 4);
        std::string payload(length, '\0');
        if (!read_all(fd, payload.data(), length))
            return;
        if (type == GET_VERSION) {
            std::string reply = sway_message(type, "{\"variant\":\"sway\",\"major\":1}");
            if (!write_all(fd, reply.data(), reply.size()))
                return;
        } else if (events) {
            while (gather(&out, streamed)) {}
            return;
        } else if (type == GET_TREE) {
            std::string reply = sway_message(type, tree);
            if (!write_all(fd, reply.data(), reply.size()))
                return;
        } else {
            std::string reply = sway_message(type, "[]");
            if (!write_all(fd, reply.data(), reply.size()))
                return;
        }
    }
}

// ---- Wayland

constexpr uint32_t DISPLAY_ID = 1;
constexpr uint32_t FIRST_SERVER_ID = 0xff000000u;

// The arguments of a message, as the wire has them.
struct Arguments {
    std::string bytes;
};

void put_uint(Arguments* arguments, uint32_t value)
{
    arguments->bytes.append(reinterpret_cast<const char*>(&value), 4);
}

void put_string(Arguments* arguments, const std::string& text)
{
    put_uint(arguments, uint32_t(text.size() + 1));
    arguments->bytes += text;
    arguments->bytes.append(4 - text.size() % 4, '\0');
}

std::string wayland_message(uint32_t object, uint32_t opcode, const Arguments& arguments)
{
    Arguments message;
    put_uint(&message, object);
    put_uint(&message, uint32_t(8 + arguments.bytes.size()) << 16 | opcode);
    return message.bytes + arguments.bytes;
}

std::string global(uint32_t name, const char* interface, uint32_t version, uint32_t registry)
{
    Arguments arguments;
    put_uint(&arguments, name);
    put_string(&arguments, interface);
    put_uint(&arguments, version);
    return wayland_message(registry, 0, arguments);
}

std::string callback_done(uint32_t callback)
{
    Arguments done;
    put_uint(&done, 0);
    Arguments deleted;
    put_uint(&deleted, callback);
    return wayland_message(callback, 0, done) + wayland_message(DISPLAY_ID, 1, deleted);
}

// A toplevel, announced by the manager with its title, no state, done.
std::string toplevel(uint32_t manager, uint32_t id, uint32_t number)
{
    Arguments handle;
    put_uint(&handle, id);
    Arguments title;
    put_string(&title, "Window " + std::to_string(number));
    Arguments states;
    put_uint(&states, 0);
    return wayland_message(manager, 0, handle) + wayland_message(id, 0, title) +
        wayland_message(id, 4, states) + wayland_message(id, 5, {});
}

constexpr uint32_t SEAT_NAME = 1;
constexpr uint32_t MANAGER_NAME = 2;

void serve_wayland(int fd, const char* mode, uint32_t count, const char* text)
{
    bool window_list = strcmp(mode, "wayland-toplevels") == 0;
    Out out{fd, ""};
    uint32_t registry = 0;
    for (;;) {
        uint32_t header[2];
        if (!read_all(fd, header, sizeof header) || (header[1] >> 16) < 8)
            return;
        std::string body((header[1] >> 16) - 8, '\0');
        if (!read_all(fd, body.data(), body.size()))
            return;
        uint32_t object = header[0];
        uint32_t opcode = header[1] & 0xffff;
        auto word = [&](size_t at) {
            uint32_t value = 0;
            if (at + 4 <= body.size())
                memcpy(&value, body.data() + at, 4);
            return value;
        };
        if (strcmp(mode, "wayland-error") == 0) {
            Arguments error;
            put_uint(&error, DISPLAY_ID);
            put_uint(&error, 1);
            put_string(&error, text);
            if (!gather(&out, wayland_message(DISPLAY_ID, 0, error)) || !flush(&out))
                return;
            char rest[4096];
            while (read(fd, rest, sizeof rest) > 0) {}
            return;
        }
        if (object == DISPLAY_ID && opcode == 1) {  // get_registry
            registry = word(0);
            if (!gather(&out, global(SEAT_NAME, "wl_seat", 1, registry)) ||
                (window_list &&
                 !gather(&out, global(MANAGER_NAME, "zwlr_foreign_toplevel_manager_v1", 3,
                                      registry))))
                return;
            if (strcmp(mode, "wayland-flood") == 0)
                for (uint32_t name = 10;; name++)
                    if (!gather(&out, global(name, "wl_output", 1, registry)))
                        return;
        } else if (object == DISPLAY_ID && opcode == 0) {  // sync
            if (!gather(&out, callback_done(word(0))))
                return;
        } else if (object == registry && opcode == 0 && word(0) == MANAGER_NAME) {
            // bind: name, interface, version, new id
            uint32_t interface_room = (word(4) + 3) / 4 * 4;
            uint32_t manager = word(8 + interface_room + 4);
            for (uint32_t n = 1; count == 0 || n <= count; n++)
                if (!gather(&out, toplevel(manager, FIRST_SERVER_ID + n - 1, n)))
                    return;
        }
        if (!flush(&out))
            return;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    bool sway = strncmp(mode, "sway-", 5) == 0;
    bool known = (sway || strncmp(mode, "wayland-", 8) == 0) && runtime;
    if (!known) {
        fputs("usage: kova-hostile-peer sway-events SIZE | sway-tree COUNT PAD |"
              " wayland-toplevels N | wayland-flood | wayland-error TEXT | wayland-bare\n",
              stderr);
        return 2;
    }
    uint32_t first = argc > 2 ? uint32_t(strtoul(argv[2], nullptr, 10)) : 0;
    uint32_t second = argc > 3 ? uint32_t(strtoul(argv[3], nullptr, 10)) : 0;
    const char* text = argc > 2 ? argv[2] : "";
    std::string folder = runtime;
    int served = listen_at(folder + (sway ? "/sway-ipc.sock" : "/wayland-1"));
    int ready = sway ? listen_at(folder + "/wayland-1") : served;
    if (served < 0 || ready < 0) {
        fputs("kova-hostile-peer: no socket\n", stderr);
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);
    for (;;) {
        int client = accept4(served, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        if (sway)
            serve_sway(client, mode, first, second);
        else
            serve_wayland(client, mode, first, text);
        close(client);
    }
}
