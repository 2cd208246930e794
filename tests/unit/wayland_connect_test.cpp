// The socket path that WAYLAND_DISPLAY names: never a default for an unset
// or empty variable, absolute names as they are, and paths that do not fit
// refused rather than cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/shared/wayland/wayland_connect.h"

namespace {

struct PathCase {
    const char* fault;
    const char* wayland_display;  // nullptr: unset
    const char* runtime_dir;      // nullptr: unset
    const char* path;             // nullptr: no socket
};

const std::string DIR_95(95, 'd');  // "/" + DIR_95 + "/" + 10 bytes = 107
const std::string LONG_DIR = "/" + DIR_95;
const std::string ABSOLUTE_107 = "/" + std::string(106, 'a');
const std::string ABSOLUTE_108 = "/" + std::string(107, 'a');
const std::string FITS = LONG_DIR + "/wayland-10";

const PathCase PATH_CASES[] = {
    // no name, no socket: libwayland's "wayland-0" is never assumed
    {"unset", nullptr, "/run/user/1000", nullptr},
    {"empty", "", "/run/user/1000", nullptr},
    {"empty, no runtime dir either", "", nullptr, nullptr},
    // a name is looked up in XDG_RUNTIME_DIR, which must be given
    {"relative", "wayland-1", "/run/user/1000", "/run/user/1000/wayland-1"},
    {"relative, runtime dir unset", "wayland-1", nullptr, nullptr},
    {"relative, runtime dir empty", "wayland-1", "", nullptr},
    // an absolute name needs no runtime dir
    {"absolute", "/tmp/x/wayland-1", "/run/user/1000", "/tmp/x/wayland-1"},
    {"absolute, runtime dir unset", "/tmp/x/wayland-1", nullptr, "/tmp/x/wayland-1"},
    // sun_path holds 107 bytes and the NUL
    {"absolute of 107 bytes", ABSOLUTE_107.c_str(), nullptr, ABSOLUTE_107.c_str()},
    {"absolute of 108 bytes", ABSOLUTE_108.c_str(), nullptr, nullptr},
    {"joined of 107 bytes", "wayland-10", LONG_DIR.c_str(), FITS.c_str()},
    {"joined of 108 bytes", "wayland-100", LONG_DIR.c_str(), nullptr},
};

TEST(WaylandSocketPath, FromTheVariables)
{
    for (const PathCase& row : PATH_CASES) {
        char path[WAYLAND_SOCKET_PATH_ROOM];
        memset(path, 'Z', sizeof path);
        bool found = wayland_socket_path(row.wayland_display, row.runtime_dir, path);
        ASSERT_EQ(found, row.path != nullptr) << row.fault;
        EXPECT_STREQ(path, found ? row.path : "") << row.fault;
    }
}

}  // namespace
