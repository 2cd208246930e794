// kova_floor_sway_tree: the least a client costs that reads sway's tree, the
// benchmark's floor for the sway IPC backend: connect to $SWAYSOCK, send
// GET_TREE, read the whole reply, parse nothing. Exit 0, or 1 when a step
// failed.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char MAGIC[] = "i3-ipc";
constexpr size_t MAGIC_LENGTH = sizeof MAGIC - 1;
constexpr uint32_t GET_TREE = 4;
constexpr size_t HEADER = MAGIC_LENGTH + 8;

bool read_all(int fd, char* bytes, size_t length)
{
    for (size_t done = 0; done < length;) {
        ssize_t got = read(fd, bytes + done, length - done);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

}  // namespace

int main()
{
    const char* path = getenv("SWAYSOCK");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!path || !*path || strlen(path) >= sizeof address.sun_path)
        return 1;
    memcpy(address.sun_path, path, strlen(path));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return 1;
    char header[HEADER];
    uint32_t fields[2] = {0, GET_TREE};
    memcpy(header, MAGIC, MAGIC_LENGTH);
    memcpy(header + MAGIC_LENGTH, fields, sizeof fields);
    if (write(fd, header, HEADER) != ssize_t(HEADER) || !read_all(fd, header, HEADER))
        return 1;
    memcpy(fields, header + MAGIC_LENGTH, sizeof fields);
    char* reply = static_cast<char*>(malloc(size_t(fields[0]) + 1));
    bool read = reply && read_all(fd, reply, fields[0]);
    free(reply);
    close(fd);
    return read ? 0 : 1;
}
