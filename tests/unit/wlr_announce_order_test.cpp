// Which wlroots announces its toplevels newest first, by the name of the
// library a compositor's executable needs: every shared wlroots up to 0.19
// under each naming Debian's packages have had, and none after it or of a
// name that is not wlroots' own.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "platform/backends/wlr/wlr_announce_order.h"

namespace {

struct NameCase {
    const char* library;  // a DT_NEEDED name
    bool newest_first;
};

const NameCase NAME_CASES[] = {
    // the sonames of 0.17 and before: a number of their own
    {"libwlroots.so.10", true},  // 0.15, Debian 12
    {"libwlroots.so.11", true},
    {"libwlroots.so.12", true},
    // 0.18 on: the version in the name
    {"libwlroots-0.18.so", true},  // Debian 13
    {"libwlroots-0.19.so", true},
    {"libwlroots-0.20.so", false},  // 0.20.0 too: it counts as 0.20
    {"libwlroots-0.21.so", false},
    {"libwlroots-0.100.so", false},
    {"libwlroots-1.0.so", false},
    {"libwlroots-0.19.so.0", true},  // a soname that adds a number
    {"libwlroots-0.20.so.1", false},
    {"libwlroots.so.0.19", true},    // the version after .so
    {"libwlroots.so.0.19.2", true},
    {"libwlroots.so.0.20", false},
    {"libwlroots.so.1.0", false},
    // not a wlroots name that tells a version: taken as announced
    {"libwlroots", false},
    {"libwlroots.so", false},
    {"libwlroots.so.", false},
    {"libwlroots.so.10a", false},
    {"libwlroots.so.0.", false},
    {"libwlroots-0.19", false},
    {"libwlroots-0.19.sox", false},
    {"libwlroots-0.so", false},
    {"libwlroots-.19.so", false},
    {"libwlroots-0..so", false},
    {"libwlroots-x.19.so", false},
    {"libwlroots-0.1234567890.so", false},  // no number of ten digits
    {"libwlroots_extra.so.1", false},
    {"libwlroots-0.19-extra.so", false},
    {"libwayland-server.so.0", false},
    {"", false},
};

TEST(WlrAnnounceOrder, ByLibraryName)
{
    for (const NameCase& row : NAME_CASES)
        EXPECT_EQ(wlr_library_announces_newest_first(row.library), row.newest_first)
            << row.library;
}

// A socket whose peer is no compositor's, or of none at all, leaves the
// order as announced.
TEST(WlrAnnounceOrder, UnreadPeersKeepTheOrder)
{
    EXPECT_FALSE(wlr_compositor_announces_newest_first(-1, INT64_MAX)) << "no socket";
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    EXPECT_FALSE(wlr_compositor_announces_newest_first(pair[0], INT64_MAX))
        << "the peer is this test, which links no wlroots";
    close(pair[0]);
    close(pair[1]);
}

}  // namespace
