// silent_resolver: the namespaces, the bind mount and the silent peer.
// silent_resolver_enter runs in a child between fork and exec: system
// calls only.
#include "tests/support/silent_resolver.h"

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

bool write_file(const char* path, const char* text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = write(fd, text, strlen(text)) == ssize_t(strlen(text));
    close(fd);
    return written;
}

// Maps this user to itself in the new user namespace, whose capabilities
// the process holds until it starts the program.
bool map_user(uid_t uid, gid_t gid)
{
    char map[64];
    snprintf(map, sizeof map, "%u %u 1\n", unsigned(uid), unsigned(uid));
    if (!write_file("/proc/self/uid_map", map) || !write_file("/proc/self/setgroups", "deny"))
        return false;
    snprintf(map, sizeof map, "%u %u 1\n", unsigned(gid), unsigned(gid));
    return write_file("/proc/self/gid_map", map);
}

bool loopback_up()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    strcpy(request.ifr_name, "lo");
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = short(request.ifr_flags | IFF_UP);
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

// A name server's socket that is never read: queries wait in its queue,
// and no port-unreachable answers them. Left open into the program.
bool silent_peer()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

}  // namespace

std::string silent_resolver_conf()
{
    char pattern[] = "/tmp/kova-resolver-XXXXXX";
    if (!mkdtemp(pattern))
        return "";
    std::string conf = std::string(pattern) + "/resolv.conf";
    std::ofstream(conf) << "nameserver 127.0.0.1\noptions timeout:30 attempts:2\n";
    return conf;
}

void silent_resolver_remove(const std::string& conf)
{
    if (conf.empty())
        return;
    unlink(conf.c_str());
    rmdir(conf.substr(0, conf.rfind('/')).c_str());
}

const char* silent_resolver_enter(const void* conf)
{
    uid_t uid = getuid();
    gid_t gid = getgid();
    int kinds = CLONE_NEWNS | CLONE_NEWNET | (uid == 0 ? 0 : CLONE_NEWUSER);
    if (unshare(kinds) != 0)
        return "no mount and network namespace of the test's own (unshare failed)";
    if (uid != 0 && !map_user(uid, gid))
        return "no user namespace of the test's own";
    // Without the file the C library asks 127.0.0.1 all the same.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        (access("/etc/resolv.conf", F_OK) == 0 &&
         mount(static_cast<const char*>(conf), "/etc/resolv.conf", nullptr, MS_BIND,
               nullptr) != 0))
        return "cannot bind the test's resolv.conf over /etc/resolv.conf in its namespace";
    if (!loopback_up() || !silent_peer())
        return "no loopback name server of the test's own";
    return "";
}
