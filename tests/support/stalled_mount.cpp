// stalled_mount: the folder, the program's start and stop, the unmount.
#include "tests/support/stalled_mount.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/run_program.h"

namespace {

// Bounds both the wait for the server to say it is mounted and the wait for it to end.
constexpr int MOUNT_WAIT_MS = 5000;

// Whether path is a mount point, by this process's mount table.
bool mounted(const std::string& path)
{
    std::ifstream table("/proc/self/mountinfo");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        // The fifth field of a mountinfo line is the mount point. The kernel writes a space in it
        // as \040, so a path holding spaces would not compare equal here.
        if (fields >> id >> parent >> device >> root >> point && point == path)
            return true;
    }
    return false;
}

bool on_path(const char* program)
{
    const char* path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    // PATH "/usr/bin::/bin" tries two folders: the empty entry, which a shell would take as the
    // current folder, is skipped.
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

void unmount(const std::string& path)
{
    // Both ways detach lazily, so a file still open on the mount does not make them fail as busy.
    // Only the privileged may call umount2; other users need the setuid helper.
    if (geteuid() == 0)
        umount2(path.c_str(), MNT_DETACH);
    else
        run_program({"fusermount3", "-u", "-z", path});
}

}  // namespace

std::string fuse_unavailable()
{
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return "/dev/fuse is missing or cannot be opened";
    if (geteuid() != 0 && !on_path("fusermount3"))
        return "not root, and no fusermount3 to mount with (install fuse3)";
    return "";
}

bool stalled_mount_start(StalledMount* mount, const char* program, const std::string& name,
                         const std::string& bytes, const char* mode, std::string* error)
{
    char pattern[] = "/tmp/kova-stall-XXXXXX";
    if (!mkdtemp(pattern)) {
        *error = "no temporary folder";
        return false;
    }
    // From here on stalled_mount_stop has a folder to clean up, so the later failures go through
    // it.
    mount->folder = pattern;
    mount->mountpoint = mount->folder + "/mnt";
    mount->content = mount->folder + "/content";
    mount->file = mount->mountpoint + "/" + name;
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the server starts and reads it.
    std::ofstream(mount->content, std::ios::binary) << bytes;
    if (mkdir(mount->mountpoint.c_str(), 0700) != 0 ||
        !held_program_start(&mount->server,
                            {program, mount->mountpoint, name, mount->content, mode})) {
        *error = "cannot start " + std::string(program);
        stalled_mount_stop(mount);
        return false;
    }
    if (!held_program_wait_for(&mount->server, "mounted\n", MOUNT_WAIT_MS)) {
        *error = mount->server.said;
        stalled_mount_stop(mount);
        return false;
    }
    return true;
}

int stalled_mount_held(StalledMount* mount)
{
    held_program_take(&mount->server);
    int count = 0;
    // "mounted\nheld open\nheld open\n" counts 2.
    for (size_t at = mount->server.said.find("held "); at != std::string::npos;
         at = mount->server.said.find("held ", at + 1))
        count++;
    return count;
}

bool stalled_mount_stop(StalledMount* mount)
{
    // An empty folder means not started or already stopped, so a second stop does nothing.
    if (mount->folder.empty())
        return true;
    if (mount->server.pid > 0) {
        // The end of its input lets go; the signal ends its loop.
        close(mount->server.in);
        mount->server.in = -1;
        kill(mount->server.pid, SIGTERM);
        held_program_end(&mount->server, MOUNT_WAIT_MS);
    }
    if (mounted(mount->mountpoint))
        unmount(mount->mountpoint);
    // unmount reports no result, so the mount table is read again to decide.
    if (mounted(mount->mountpoint))
        return false;
    // rmdir takes only empty folders: the content and the mount point go before their parent.
    unlink(mount->content.c_str());
    rmdir(mount->mountpoint.c_str());
    rmdir(mount->folder.c_str());
    mount->folder.clear();
    return true;
}
