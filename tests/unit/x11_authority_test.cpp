// The X authority lookup: which entry is taken for a peer, over authority
// bytes fed whole through a memfd and in small pieces through a socket;
// which files are read; and how real sockets name their peer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/x11/x11_authority.h"

namespace {

using Found = std::optional<std::string>;  // the cookie, or none
// Named so that table rows can tell no cookie from a cookie that is an empty string.
const Found NONE = std::nullopt;

const std::string MIT = MIT_MAGIC_COOKIE;
// A deadline that no row reaches.
constexpr int64_t LATER = INT64_MAX;
const std::string XDM = "XDM-AUTHORIZATION-1";

// Two bytes, high byte first, as the authority format stores its numbers: 256 becomes 01 00.
// Values above 65535 lose their upper bits, so callers stay within 16 bits.
std::string u16(size_t value)
{
    return std::string(1, char(value >> 8)) + char(value & 0xFF);
}

// A length followed by that many bytes, with no terminator: "3" becomes 00 01 33.
std::string counted(const std::string& text)
{
    return u16(text.size()) + text;
}

// Builds one whole authority entry. In the bytes the name comes before the data; it is the last
// parameter only so that it can default to MIT. An entry for hosta, display 3 and cookie "ok"
// takes 2 + 7 + 3 + 20 + 4 = 36 bytes.
std::string entry(uint16_t family, const std::string& address,
                  const std::string& number, const std::string& data,
                  const std::string& name = MIT)
{
    return u16(family) + counted(address) + counted(number) + counted(name) +
        counted(data);
}

// Builds the peer by hand, so the lookup is tested apart from authority_peer_of_socket. The
// address is counted bytes without a terminator and must fit the array, as memcpy does not check;
// the display is a C string.
AuthorityPeer peer(uint16_t family, const std::string& address,
                   const std::string& display)
{
    AuthorityPeer made{};
    made.family = family;
    made.address_length = uint16_t(address.size());
    memcpy(made.address, address.data(), address.size());
    snprintf(made.display, sizeof made.display, "%s", display.c_str());
    return made;
}

// The brace list makes each number one byte. A string literal would end at the first zero.
const std::string IPV4 = {10, 0, 0, 7};
// The cast is needed because 0xfd does not fit a signed char, which a brace list refuses to
// narrow.
const std::string IPV6 = {char(0xfd), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
// The three peers share display 3, so rows that use them differ only in family and address.
const AuthorityPeer HERE = peer(AUTHORITY_LOCAL, "hosta", "3");
const AuthorityPeer V4 = peer(AUTHORITY_INTERNET, IPV4, "3");
const AuthorityPeer V6 = peer(AUTHORITY_INTERNET_V6, IPV6, "3");

// Returns a descriptor that the caller must close.
int memfd_with(const std::string& bytes)
{
    int fd = memfd_create("authority", MFD_CLOEXEC);
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    // Writing left the offset at the end; without the rewind the lookup would see an empty file.
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Looks at the cookie only when the lookup succeeded, so callers may pass one that was never
// filled in. The bytes are taken by length, as a cookie may contain NULs.
Found found(bool ok, const X11Cookie& cookie)
{
    if (!ok)
        return NONE;
    return std::string(reinterpret_cast<const char*>(cookie.data), cookie.length);
}

Found find_in_memfd(const std::string& bytes, const AuthorityPeer& at)
{
    int fd = memfd_with(bytes);
    X11Cookie cookie;
    bool ok = authority_find_cookie(fd, &at, LATER, &cookie);
    close(fd);
    return found(ok, cookie);
}

// The bytes arrive piece by piece, so reads come back short and entries
// straddle them. The writer stops when the lookup closes its end.
Found find_in_stream(const std::string& bytes, const AuthorityPeer& at)
{
    int ends[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    std::thread writer([&bytes, fd = ends[1]] {
        for (size_t at_byte = 0; at_byte < bytes.size(); at_byte += 7) {
            size_t piece = std::min<size_t>(7, bytes.size() - at_byte);
            if (send(fd, bytes.data() + at_byte, piece, MSG_NOSIGNAL) < 0)
                break;
        }
        shutdown(fd, SHUT_WR);
    });
    X11Cookie cookie;
    bool ok = authority_find_cookie(ends[0], &at, LATER, &cookie);
    close(ends[0]);
    writer.join();
    close(ends[1]);
    return found(ok, cookie);
}

// The peer asked for, the bytes of the authority file, and the cookie that must come out.
struct Row {
    const char* what;
    AuthorityPeer at;
    std::string file;
    Found expected;
};

// Runs each row both ways, so a result that depends on how the reads are split shows up as a
// failure of the second check alone.
void check_rows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        EXPECT_EQ(find_in_memfd(row.file, row.at), row.expected) << row.what;
        EXPECT_EQ(find_in_stream(row.file, row.at), row.expected)
            << row.what << " (in pieces)";
    }
}

TEST(AuthorityFindCookie, TakesTheFirstEntryForThePeer)
{
    // Families are given as numbers here: 256 is Local, 0 Internet, 6 InternetV6 and 65535 Wild,
    // which fits a peer of another family too. An empty display number in an entry likewise fits
    // any display.
    check_rows({
        {"this host and display", HERE, entry(256, "hosta", "3", "ok"), "ok"},
        {"the first of two", HERE,
         entry(256, "hosta", "3", "one") + entry(256, "hosta", "3", "two"), "one"},
        {"wild: any address", HERE, entry(65535, "elsewhere", "3", "ok"), "ok"},
        {"wild with no address", V6, entry(65535, "", "3", "ok"), "ok"},
        {"empty display number: any display", HERE, entry(256, "hosta", "", "ok"), "ok"},
        {"wild and any display", V4, entry(65535, "", "", "ok"), "ok"},
        {"Internet", V4, entry(0, IPV4, "3", "ok"), "ok"},
        {"InternetV6", V6, entry(6, IPV6, "3", "ok"), "ok"},
        {"an empty file", HERE, "", NONE},
    });
}

TEST(AuthorityFindCookie, PassesOverEntriesForOtherPeers)
{
    // Differs from IPV4 in the last byte only, so a comparison that stops early would take it.
    std::string other_ipv4 = {10, 0, 0, 8};
    // Rows with a second entry also show that passing over the first leaves the reader at the
    // start of the next. The prefix rows need the lengths compared as well as the bytes.
    // IPV6.substr(12) is the last four bytes, an address of IPv4 size under family 0.
    check_rows({
        {"other host", HERE, entry(256, "hostb", "3", "no") + entry(256, "hosta", "3", "ok"), "ok"},
        {"host name a prefix", HERE, entry(256, "host", "3", "no"), NONE},
        {"host name longer", HERE, entry(256, "hostaa", "3", "no"), NONE},
        {"other display", HERE, entry(256, "hosta", "4", "no") + entry(256, "hosta", "3", "ok"), "ok"},
        {"display a prefix of the entry's", HERE, entry(256, "hosta", "30", "no"), NONE},
        {"wild for another display", HERE, entry(65535, "", "4", "no"), NONE},
        {"same bytes, other family", V4, entry(256, IPV4, "3", "no"), NONE},
        {"host name under Internet", HERE, entry(0, "hosta", "3", "no"), NONE},
        {"other IPv4 address", V4, entry(0, other_ipv4, "3", "no"), NONE},
        {"IPv4 entry for an IPv6 peer", V6, entry(0, IPV6.substr(12), "3", "no"), NONE},
        {"Local entry for an Internet peer", V4, entry(256, "hosta", "3", "no"), NONE},
    });
}

TEST(AuthorityFindCookie, PassesOverOtherNamesAndUnusableCookies)
{
    // The longest field a 16-bit length can give.
    std::string big(65535, 'b');
    // A cookie of 64 bytes is taken and one of 65 is passed over, not cut. The rest of a
    // passed-over entry must still be consumed in full, even with four fields of 65535 bytes, or
    // the good entry after it would be read from the wrong place.
    check_rows({
        {"XDM-AUTHORIZATION-1 first", HERE,
         entry(256, "hosta", "3", "xdm key", XDM) + entry(256, "hosta", "3", "ok"), "ok"},
        {"only XDM-AUTHORIZATION-1", HERE, entry(65535, "", "", "xdm key", XDM), NONE},
        {"name a prefix", HERE, entry(256, "hosta", "3", "no", MIT.substr(0, 17)), NONE},
        {"name longer", HERE, entry(256, "hosta", "3", "no", MIT + "X"), NONE},
        {"no name", HERE, entry(256, "hosta", "3", "no", ""), NONE},
        {"cookie of 65 bytes", HERE,
         entry(256, "hosta", "3", std::string(65, 'L')) + entry(256, "hosta", "3", "ok"), "ok"},
        {"cookie of 64 bytes", HERE,
         entry(256, "hosta", "3", std::string(64, 'x')), std::string(64, 'x')},
        {"cookie of 65535 bytes", HERE,
         entry(256, "hosta", "3", big) + entry(256, "hosta", "3", "ok"), "ok"},
        {"every field 65535 bytes", HERE,
         entry(256, big, big, big, big) + entry(256, "hosta", "3", "ok"), "ok"},
    });
}

TEST(AuthorityFindCookie, AFileCutOffBeforeAMatchFindsNothing)
{
    // Each length claims more bytes than are left.
    std::string to_name = u16(256) + counted("hosta") + counted("3");
    check_rows({
        {"address runs past the end", HERE, u16(256) + u16(200) + "hosta", NONE},
        {"display runs past the end", HERE, u16(256) + counted("hosta") + u16(9) + "3", NONE},
        {"name runs past the end", HERE, to_name + u16(0xFFFF) + MIT, NONE},
        {"data runs past the end", HERE, to_name + counted(MIT) + u16(16) + "short", NONE},
        {"after an entry for another display", HERE,
         entry(256, "hosta", "4", "no") + u16(256) + u16(5) + "ho", NONE},
        {"after a match, a cut-off entry", HERE,
         entry(256, "hosta", "3", "ok") + u16(256) + u16(5), "ok"},
        {"after a match, a length past the end", HERE,
         entry(256, "hosta", "3", "ok") + u16(256) + u16(0xFFFF) + "x", "ok"},
    });

    // Cut at every byte of a matching entry: none of it is a match, and a
    // cookie cut off halfway leaves none of its bytes behind.
    std::string whole = entry(256, "hosta", "3", "KKKKKKKK");
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        int fd = memfd_with(whole.substr(0, cut));
        X11Cookie cookie;
        memset(&cookie, 0, sizeof cookie);
        EXPECT_FALSE(authority_find_cookie(fd, &HERE, LATER, &cookie)) << "cut at " << cut;
        close(fd);
        EXPECT_EQ(memchr(cookie.data, 'K', sizeof cookie.data), nullptr)
            << "cut at " << cut;
        EXPECT_EQ(find_in_stream(whole.substr(0, cut), HERE), NONE) << "cut at " << cut;
    }
}

TEST(AuthorityFindCookie, ReadsUpToItsBound)
{
    // Entries for another host, 16 of 65 031 bytes, then one that fills
    // the file up to where the match starts.
    std::string match = entry(256, "hosta", "3", "ok");
    std::string filler;
    for (int i = 0; i < 16; ++i)
        filler += entry(256, std::string(65000, 'x'), "3", "no");
    size_t other = entry(256, "", "3", "no").size();
    size_t gap = AUTHORITY_FILE_MAX - filler.size() - match.size() - other;
    std::string to_the_bound = filler + entry(256, std::string(gap, 'x'), "3", "no");
    std::string past_the_bound = filler + entry(256, std::string(gap + 1, 'x'), "3", "no");
    check_rows({
        {"the match's last byte at the bound", HERE, to_the_bound + match, "ok"},
        {"the match's last byte past the bound", HERE, past_the_bound + match, NONE},
    });

    int fd = memfd_with(match + filler + filler);
    X11Cookie cookie;
    EXPECT_EQ(found(authority_find_cookie(fd, &HERE, LATER, &cookie), cookie), "ok")
        << "match first";
    EXPECT_LT(lseek(fd, 0, SEEK_CUR), 65536) << "read on past the match";
    close(fd);
}

// The deadline is the request's: a search that starts after it reads
// nothing.
TEST(AuthorityFindCookie, NoReadAfterTheDeadline)
{
    int fd = memfd_with(entry(256, "hosta", "3", "ok"));
    X11Cookie cookie;
    EXPECT_FALSE(authority_find_cookie(fd, &HERE, 0, &cookie));
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    close(fd);
}

TEST(AuthorityFindCookie, AReadErrorEndsTheSearch)
{
    int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // EISDIR
    X11Cookie cookie;
    EXPECT_FALSE(authority_find_cookie(directory, &HERE, LATER, &cookie));
    close(directory);
    EXPECT_FALSE(authority_find_cookie(-1, &HERE, LATER, &cookie));
}

std::string host_name()
{
    // One byte more than gethostname is told of. It stays zero, so the name is terminated even if
    // it was cut to fit.
    char name[257] = {};
    gethostname(name, 256);
    return name;
}

// XAUTHORITY and HOME as they were before the test.
struct SavedVariable {
    // Only the pointer is kept, so the name must outlive the object; the test passes string
    // literals.
    const char* name;
    // Empty when the variable was unset, which differs from a variable set to an empty string.
    std::optional<std::string> value;

    explicit SavedVariable(const char* variable) : name(variable)
    {
        // The value is copied because the pointer from getenv may not survive the later setenv
        // calls.
        if (const char* now = getenv(name))
            value = now;
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    ~SavedVariable()
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
};

// No value removes the variable, while an empty string sets it to nothing. The table in the test
// below needs both.
void set_variable(const char* name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

TEST(AuthorityReadCookie, ReadsOnlyTheNamedRegularFile)
{
    SavedVariable saved_authority("XAUTHORITY"), saved_home("HOME");
    char pattern[] = "/tmp/kova-authority-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const AuthorityPeer here = peer(AUTHORITY_LOCAL, host_name(), "5");
    const std::string good = entry(256, host_name(), "5", "cookie");
    std::ofstream(dir + "/good", std::ios::binary) << good;
    std::filesystem::create_directory(dir + "/home");
    std::ofstream(dir + "/home/.Xauthority", std::ios::binary) << good;
    std::filesystem::create_directory(dir + "/bare");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);

    using Variable = std::optional<std::string>;
    const Variable UNSET = std::nullopt;
    struct FileRow {
        const char* what;
        Variable xauthority, home;
        Found expected;
    };
    const FileRow rows[] = {
        {"a regular file", dir + "/good", UNSET, "cookie"},
        {"a FIFO", dir + "/fifo", dir + "/home", NONE},
        {"a directory", dir, dir + "/home", NONE},
        {"a device", "/dev/null", dir + "/home", NONE},
        {"a missing file: HOME is not asked", dir + "/missing", dir + "/home", NONE},
        {"XAUTHORITY empty: HOME", "", dir + "/home", "cookie"},
        {"XAUTHORITY unset: HOME", UNSET, dir + "/home", "cookie"},
        {"HOME without the file", UNSET, dir + "/bare", NONE},
        {"both empty", "", "", NONE},
        {"both unset", UNSET, UNSET, NONE},
    };
    for (const FileRow& row : rows) {
        set_variable("XAUTHORITY", row.xauthority);
        set_variable("HOME", row.home);
        auto lookup = std::async(std::launch::async, [&here] {
            X11Cookie cookie;
            bool ok = authority_read(&here, LATER, &cookie) == AUTHORITY_FOUND;
            return found(ok, cookie);
        });
        if (lookup.wait_for(std::chrono::seconds(3)) != std::future_status::ready) {
            ADD_FAILURE() << row.what << ": still waiting after 3 s";
            close(open((dir + "/fifo").c_str(), O_WRONLY | O_NONBLOCK));  // let it go
        }
        EXPECT_EQ(lookup.get(), row.expected) << row.what;
    }
    std::filesystem::remove_all(dir);
}

// A socket connected to a listener of its own, or none when the address
// cannot be bound here.
struct Connection {
    // -1 means no socket. Whoever receives a Connection closes both ends.
    int client = -1;
    int listener = -1;
};

// Binds and listens at address, then connects a client of the given family to target at the port
// the listener received. A Connection with both ends -1 means some step failed, and what was
// opened is closed by then.
Connection connect_to(const sockaddr* address, socklen_t length, int client_family,
                      const sockaddr* target, socklen_t target_length)
{
    Connection made;
    made.listener = socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage bound{};
    socklen_t bound_length = sizeof bound;
    // The addresses come in with port 0, so the kernel picks a free one, and getsockname is the
    // way to learn which.
    if (made.listener < 0 || bind(made.listener, address, length) != 0 ||
        listen(made.listener, 1) != 0 ||
        getsockname(made.listener, reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) {
        if (made.listener >= 0)
            close(made.listener);
        return {};
    }
    // The target takes the listener's port.
    sockaddr_storage to{};
    // Copied into zeroed storage that is large enough for either family, so the caller's target is
    // left unchanged when the port is filled in.
    memcpy(&to, target, target_length);
    // The port stays in network byte order, since it is only moved from one address to the other.
    uint16_t port = bound.ss_family == AF_INET
        ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
        : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port;
    // Checked separately from the listener's family, as the two differ for a v4-mapped target.
    if (to.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(&to)->sin_port = port;
    else
        reinterpret_cast<sockaddr_in6*>(&to)->sin6_port = port;
    made.client = socket(client_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // No accept is needed: the kernel completes the connection in the listener's backlog.
    if (made.client < 0 ||
        connect(made.client, reinterpret_cast<sockaddr*>(&to), target_length) != 0) {
        if (made.client >= 0)
            close(made.client);
        close(made.listener);
        return {};
    }
    return made;
}

// The port is left at 0 for connect_to to handle.
sockaddr_in ipv4(const char* text)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, text, &address.sin_addr);
    return address;
}

sockaddr_in6 ipv6(const char* text)
{
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    inet_pton(AF_INET6, text, &address.sin6_addr);
    return address;
}

// Listens on the address and connects to the same one, so the peer of the client is exactly
// listen_at.
Connection tcp4(const char* listen_at)
{
    sockaddr_in at = ipv4(listen_at);
    return connect_to(reinterpret_cast<sockaddr*>(&at), sizeof at, AF_INET,
                      reinterpret_cast<sockaddr*>(&at), sizeof at);
}

Connection tcp6(const char* listen_at)
{
    sockaddr_in6 at = ipv6(listen_at);
    return connect_to(reinterpret_cast<sockaddr*>(&at), sizeof at, AF_INET6,
                      reinterpret_cast<sockaddr*>(&at), sizeof at);
}

// An IPv6 socket reaching an IPv4 listener through its v4-mapped address.
Connection tcp_mapped(const char* listen_at, const char* mapped)
{
    // The two addresses must name the same IPv4 host, one in each form; only the port is carried
    // over.
    sockaddr_in at = ipv4(listen_at);
    sockaddr_in6 to = ipv6(mapped);
    return connect_to(reinterpret_cast<sockaddr*>(&at), sizeof at, AF_INET6,
                      reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// A global IPv6 address of this host, when it has one.
std::optional<std::string> global_ipv6()
{
    // The list belongs to this function until freeifaddrs. The result is a string of its own, so
    // it outlives the list.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<std::string> text;
    for (ifaddrs* at = list; at && !text; at = at->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before the family is
        // read.
        if (!at->ifa_addr || at->ifa_addr->sa_family != AF_INET6)
            continue;
        const in6_addr* address = &reinterpret_cast<sockaddr_in6*>(at->ifa_addr)->sin6_addr;
        // Loopback is named as Local and mapped addresses as IPv4, so neither would test the IPv6
        // family. A link-local address needs a scope, which ipv6 does not set.
        if (IN6_IS_ADDR_LOOPBACK(address) || IN6_IS_ADDR_LINKLOCAL(address) ||
            IN6_IS_ADDR_V4MAPPED(address))
            continue;
        char buffer[INET6_ADDRSTRLEN];
        text = inet_ntop(AF_INET6, address, buffer, sizeof buffer);
    }
    freeifaddrs(list);
    return text;
}

TEST(AuthorityPeerOfSocket, NamesThePeerAsLibxcbDoes)
{
    const std::string here = host_name();
    const std::optional<std::string> global = global_ipv6();
    // Sixteen zero bytes when there is no global address. The row that uses them is then skipped,
    // so they are never compared. They must be filled in before rows is built, as the table copies
    // them.
    std::string global_bytes(16, '\0');
    if (global)
        inet_pton(AF_INET6, global->c_str(), global_bytes.data());
    struct SocketRow {
        const char* what;
        // Called only when its row is reached, so one row's sockets are closed before the next are
        // opened.
        std::function<Connection()> open;
        uint16_t family;
        std::string address;
    };
    const SocketRow rows[] = {
        {"unix socket pair",
         [] {
             int ends[2] = {-1, -1};
             socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends);
             return Connection{ends[0], ends[1]};
         },
         AUTHORITY_LOCAL, here},
        {"unconnected unix socket",
         [] { return Connection{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), -1}; },
         AUTHORITY_LOCAL, here},
        {"TCP to 127.0.0.1", [] { return tcp4("127.0.0.1"); }, AUTHORITY_LOCAL, here},
        {"TCP to 127.0.0.2", [] { return tcp4("127.0.0.2"); }, AUTHORITY_INTERNET,
         std::string{127, 0, 0, 2}},
        {"TCP to ::1", [] { return tcp6("::1"); }, AUTHORITY_LOCAL, here},
        {"TCP to ::ffff:127.0.0.1", [] { return tcp_mapped("127.0.0.1", "::ffff:127.0.0.1"); },
         AUTHORITY_LOCAL, here},
        {"TCP to ::ffff:127.0.0.2", [] { return tcp_mapped("127.0.0.2", "::ffff:127.0.0.2"); },
         AUTHORITY_INTERNET, std::string{127, 0, 0, 2}},
        {"TCP to a global IPv6 address",
         [&global] { return global ? tcp6(global->c_str()) : Connection{}; },
         AUTHORITY_INTERNET_V6, global_bytes},
    };
    for (const SocketRow& row : rows) {
        Connection connection = row.open();
        // A host without IPv6, for example, cannot open some of these, so the row is reported and
        // passed over instead of failing.
        if (connection.client < 0) {
            std::cout << "[ SKIPPED  ] " << row.what << ": not available here\n";
            continue;
        }
        AuthorityPeer named;
        // Filled with a non-zero byte so that a length or terminator left unwritten cannot pass by
        // luck.
        memset(&named, 0xEE, sizeof named);
        ASSERT_TRUE(authority_peer_of_socket(connection.client, 10, &named)) << row.what;
        EXPECT_EQ(named.family, row.family) << row.what;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(named.address), named.address_length),
                  row.address)
            << row.what;
        EXPECT_STREQ(named.display, "10") << row.what;
        close(connection.client);
        // The unconnected socket row has no listener.
        if (connection.listener >= 0)
            close(connection.listener);
    }
}

TEST(AuthorityPeerOfSocket, OtherFilesGiveNoPeer)
{
    AuthorityPeer named;
    const int fds[] = {
        memfd_create("not a socket", MFD_CLOEXEC),
        socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0),  // not connected
        socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE),
    };
    // Same order as fds, since the loop uses one index for both.
    const char* const what[] = {"memfd", "unconnected TCP socket", "netlink socket"};
    for (size_t i = 0; i < std::size(fds); ++i) {
        // Makes sure the refusal below is about the kind of file and not about a descriptor that
        // failed to open.
        ASSERT_GE(fds[i], 0) << what[i];
        EXPECT_FALSE(authority_peer_of_socket(fds[i], 0, &named)) << what[i];
        close(fds[i]);
    }
    EXPECT_FALSE(authority_peer_of_socket(-1, 0, &named)) << "no file";
}

TEST(AuthorityPeerOfSocket, DisplayNumberInDecimal)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // The last value is the largest 32-bit int, whose ten digits and NUL need 11 bytes in display.
    const std::pair<int, const char*> rows[] = {
        {0, "0"}, {7, "7"}, {65535, "65535"}, {2147483647, "2147483647"}};
    for (auto [number, text] : rows) {
        AuthorityPeer named;
        ASSERT_TRUE(authority_peer_of_socket(ends[0], number, &named));
        EXPECT_STREQ(named.display, text);
    }
    close(ends[0]);
    close(ends[1]);
}

}  // namespace
