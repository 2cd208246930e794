// sway IPC framing from bytes: headers, whole and broken messages read
// from a real socket pair, replies found among events, the bytes a send
// writes, and connects and reads that end by their deadline.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/sway/sway_ipc.h"
#include "platform/shared/posix/monotonic_clock.h"

namespace {

// Plays the compositor's part with hand-built bytes, so the sway functions run without a sway.
// Here the length goes before the type, both in the machine's byte order, although the arguments
// come the other way round. The receive tests write a stream at one end of a socket pair and read
// it at the other, the send test goes the opposite way, and the connect test uses a real listening
// socket. The calls that may wait take an absolute time from monotonic_ms(), not a duration, so
// several calls can share one deadline.
std::string header(uint32_t type, uint32_t length, const char* magic = "i3-ipc")
{
    std::string bytes(magic, SWAY_IPC_MAGIC_SIZE);
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    bytes.append(reinterpret_cast<const char*>(&type), 4);
    return bytes;
}

std::string message(uint32_t type, const std::string& payload)
{
    // The length field counts the payload alone, without the header.
    return header(type, uint32_t(payload.size())) + payload;
}

struct Pair {
    int ours;    // the side under test: non-blocking, as a connect gives
    int theirs;  // the compositor's
};

Pair socket_pair()
{
    int fds[2];
    // SOCK_NONBLOCK applies to both ends, so the compositor's writes can also come back unfinished
    // when the buffer is full.
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
    return {fds[0], fds[1]};
}

void close_pair(const Pair& pair)
{
    close(pair.ours);
    // Tests that close this end early set it to -1. Closing the old number again could hit another
    // descriptor that has since been given the same number.
    if (pair.theirs >= 0)
        close(pair.theirs);
}

TEST(SwayIpcHeader, Decode)
{
    struct Row {
        std::string bytes;
        SwayHeaderCheck expected;
        uint32_t type;
        uint32_t length;
        const char* shows;
    };
    // The cap itself is allowed and one byte more is not. Wrong magics are written at full size,
    // "i3ipc " with a blank at its end, because header copies SWAY_IPC_MAGIC_SIZE bytes whatever
    // the string holds.
    const Row rows[] = {
        {header(4, 1234), SWAY_HEADER_OK, 4, 1234, "a reply"},
        {header(SWAY_EVENT_WINDOW, 0), SWAY_HEADER_OK, SWAY_EVENT_WINDOW, 0, "an event"},
        {header(4, SWAY_IPC_REPLY_CAP), SWAY_HEADER_OK, 4, SWAY_IPC_REPLY_CAP,
         "a length at the cap"},
        {header(4, SWAY_IPC_REPLY_CAP + 1), SWAY_HEADER_TOO_LONG, 4, 0,
         "a length past the cap"},
        {header(4, 0xFFFFFFFF), SWAY_HEADER_TOO_LONG, 4, 0, "the largest length"},
        {header(4, 2, "i3-IPC"), SWAY_HEADER_BAD_MAGIC, 0, 0, "a magic in another case"},
        {header(4, 2, "\0\0\0\0\0\0"), SWAY_HEADER_BAD_MAGIC, 0, 0, "no magic"},
        {header(4, 2, "i3ipc "), SWAY_HEADER_BAD_MAGIC, 0, 0, "a magic nearly"},
    };
    for (const Row& row : rows) {
        uint8_t bytes[SWAY_IPC_HEADER_SIZE];
        memcpy(bytes, row.bytes.data(), sizeof bytes);
        uint32_t type = 0, length = 0;
        EXPECT_EQ(sway_ipc_header_decode(bytes, &type, &length), row.expected) << row.shows;
        // The type and length of a refused header are not compared.
        if (row.expected == SWAY_HEADER_OK) {
            EXPECT_EQ(type, row.type) << row.shows;
            EXPECT_EQ(length, row.length) << row.shows;
        }
    }
}

TEST(SwayIpcHeader, EncodeIsWhatDecodeReads)
{
    uint8_t bytes[SWAY_IPC_HEADER_SIZE];
    sway_ipc_header_encode(SWAY_GET_SEATS, 77, bytes);
    // Comparing with the hand-built header, and not with what decode returns, would also show a
    // mistake that encode and decode share.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), sizeof bytes),
              header(SWAY_GET_SEATS, 77));
}

struct ReceiveRow {
    std::string stream;  // what the compositor writes
    bool then_close;     // and whether it closes its end after that
    bool expected;
    uint32_t type;
    std::string payload;
    const char* shows;
};

TEST(SwayIpcReceive, MessagesFromBytes)
{
    std::string tree = message(SWAY_GET_TREE, R"({"id": 1})");
    const ReceiveRow rows[] = {
        {tree, false, true, SWAY_GET_TREE, R"({"id": 1})", "a whole reply"},
        {message(SWAY_GET_SEATS, ""), false, true, SWAY_GET_SEATS, "", "an empty payload"},
        {message(SWAY_EVENT_WINDOW, "{}"), false, true, SWAY_EVENT_WINDOW, "{}", "an event"},
        {tree + message(SWAY_GET_SEATS, "[]"), false, true, SWAY_GET_TREE,
         R"({"id": 1})", "only the first of two"},
        {"i3-IPC" + tree.substr(6), false, false, 0, "", "a wrong magic"},
        {header(SWAY_GET_TREE, SWAY_IPC_REPLY_CAP + 1) + "{}", false, false, 0, "",
         "a length past the cap"},
        {header(SWAY_GET_SEATS, SWAY_IPC_WHOLE_CAP + 1) + "[]", false, false, 0, "",
         "a reply too long to hold whole"},
        {tree.substr(0, 9), true, false, 0, "", "a header cut short"},
        {tree.substr(0, tree.size() - 1), true, false, 0, "", "a payload cut short"},
        {"", true, false, 0, "", "closed before any byte"},
        {tree.substr(0, tree.size() - 1), false, false, 0, "",
         "a payload that stops coming: the deadline ends the wait"},
    };
    for (const ReceiveRow& row : rows) {
        Pair pair = socket_pair();
        ASSERT_EQ(write(pair.theirs, row.stream.data(), row.stream.size()),
                  ssize_t(row.stream.size()));
        if (row.then_close) {
            close(pair.theirs);
            pair.theirs = -1;
        }
        SwayReply reply{};
        int64_t start = monotonic_ms();
        bool received = sway_ipc_receive(pair.ours, &reply, start + 200);
        EXPECT_EQ(received, row.expected) << row.shows;
        EXPECT_LT(monotonic_ms() - start, 2000) << row.shows;
        if (received && row.expected) {
            EXPECT_EQ(reply.type, row.type) << row.shows;
            EXPECT_EQ(std::string(reply.bytes, reply.length), row.payload) << row.shows;
            EXPECT_NE(reply.bytes, nullptr) << row.shows << ": a buffer even when empty";
            EXPECT_GE(reply.capacity, reply.length) << row.shows;
        }
        free(reply.bytes);
        close_pair(pair);
    }
}

TEST(SwayIpcReceive, AnEventPastTheWholeCapIsPassedOverAndABufferReused)
{
    std::string big(3 << 20, 'x');  // larger than a socket buffer, and the cap
    std::string large(SWAY_IPC_WHOLE_CAP, 'y');
    for (size_t i = 0; i < large.size(); i += 4096)
        large[i] = char('a' + i / 4096 % 26);
    std::string stream = message(SWAY_GET_TREE, "small") + message(SWAY_EVENT_WINDOW, big) +
        message(SWAY_GET_TREE, large) + message(SWAY_GET_SEATS, "[]") +
        message(SWAY_GET_SEATS, large + "z");
    Pair pair = socket_pair();
    std::thread compositor([&] {
        size_t done = 0;
        while (done < stream.size()) {
            ssize_t wrote = send(pair.theirs, stream.data() + done, stream.size() - done,
                                 MSG_NOSIGNAL);
            if (wrote > 0)
                done += size_t(wrote);
            else if (wrote < 0 && errno != EAGAIN)
                break;
            else
                std::this_thread::yield();  // its side is non-blocking too
        }
    });
    SwayReply reply{};
    int64_t deadline = monotonic_ms() + 10000;
    ASSERT_TRUE(sway_ipc_receive(pair.ours, &reply, deadline));
    EXPECT_EQ(std::string(reply.bytes, reply.length), "small");
    ASSERT_TRUE(sway_ipc_receive(pair.ours, &reply, deadline));
    EXPECT_EQ(reply.type, SWAY_EVENT_WINDOW);
    EXPECT_EQ(reply.length, 0u) << "an event too long to keep";
    ASSERT_TRUE(sway_ipc_receive(pair.ours, &reply, deadline));
    EXPECT_TRUE(std::string(reply.bytes, reply.length) == large) << "a reply of the cap";
    char* grown = reply.bytes;
    ASSERT_TRUE(sway_ipc_receive(pair.ours, &reply, deadline));
    EXPECT_EQ(std::string(reply.bytes, reply.length), "[]");
    EXPECT_EQ(reply.bytes, grown) << "a smaller reply needs no new buffer";
    EXPECT_FALSE(sway_ipc_receive(pair.ours, &reply, deadline)) << "a reply past the cap";
    close(pair.ours);  // the rest of it is never read: the writer stops
    compositor.join();
    close(pair.theirs);
    free(reply.bytes);
}

TEST(SwayIpcReceive, AwaitReplyPassesOverEvents)
{
    struct Row {
        std::string stream;
        uint32_t asked;
        bool expected;
        std::string payload;
        const char* shows;
    };
    // Only events are passed over. In the third row the wanted [3] does arrive, as the second
    // message, but the RUN_COMMAND reply before it already fails the call.
    const Row rows[] = {
        {message(SWAY_GET_SEATS, "[1]"), SWAY_GET_SEATS, true, "[1]", "the reply alone"},
        {message(SWAY_EVENT_WINDOW, "{}") + message(SWAY_EVENT_WINDOW, "{}") +
             message(SWAY_GET_SEATS, "[2]"),
         SWAY_GET_SEATS, true, "[2]", "after two events"},
        {message(SWAY_RUN_COMMAND, "[]") + message(SWAY_GET_SEATS, "[3]"), SWAY_GET_SEATS,
         false, "", "another reply first is out of order"},
        {message(SWAY_EVENT_WINDOW, "{}"), SWAY_GET_SEATS, false, "",
         "only an event by the deadline"},
    };
    for (const Row& row : rows) {
        Pair pair = socket_pair();
        ASSERT_EQ(write(pair.theirs, row.stream.data(), row.stream.size()),
                  ssize_t(row.stream.size()));
        SwayReply reply{};
        bool got = sway_ipc_await_reply(pair.ours, row.asked, &reply, monotonic_ms() + 200);
        EXPECT_EQ(got, row.expected) << row.shows;
        if (got) {
            EXPECT_EQ(std::string(reply.bytes, reply.length), row.payload) << row.shows;
        }
        free(reply.bytes);
        close_pair(pair);
    }
}

TEST(SwayIpcSend, TheBytesOnTheWire)
{
    Pair pair = socket_pair();
    int64_t deadline = monotonic_ms() + 1000;
    const char command[] = "[con_id=5] focus";
    // The size leaves out the literal's NUL, so 16 bytes of command are sent; message builds the
    // expected bytes without it as well.
    ASSERT_TRUE(sway_ipc_send(pair.ours, SWAY_RUN_COMMAND, command, sizeof command - 1,
                              deadline));
    ASSERT_TRUE(sway_ipc_send(pair.ours, SWAY_GET_SEATS, "", 0, deadline));
    std::string expected = message(SWAY_RUN_COMMAND, command) + message(SWAY_GET_SEATS, "");
    // Sixteen bytes more than expected leave room for surplus output, which would otherwise go
    // unread and unnoticed.
    std::string wire(expected.size() + 16, '\0');
    // A stream socket keeps no boundaries between writes, so one read can return both queued
    // messages.
    ssize_t got = read(pair.theirs, wire.data(), wire.size());
    wire.resize(got > 0 ? size_t(got) : 0);
    EXPECT_EQ(wire, expected);

    // One byte over the limit is refused while the peer is still open, so this failure is due to
    // the size.
    std::string too_long(SWAY_IPC_PAYLOAD_MAX + 1, 'x');
    EXPECT_FALSE(sway_ipc_send(pair.ours, SWAY_RUN_COMMAND, too_long.data(),
                               uint32_t(too_long.size()), deadline));
    close(pair.theirs);
    pair.theirs = -1;
    // At its default setting a SIGPIPE would end the whole test program here, so reaching the next
    // line is part of the check.
    EXPECT_FALSE(sway_ipc_send(pair.ours, SWAY_GET_TREE, "", 0, deadline))
        << "a closed peer fails the send, and raises no SIGPIPE";
    close_pair(pair);
}

// A listening socket in a directory of the test's own.
struct Listener {
    std::string directory;
    std::string path;
    int fd;
};

Listener listen_at(int backlog)
{
    // mkdtemp writes the final name over the six X's, which is why this is a writable array and
    // not a pointer to a literal.
    char directory[] = "/tmp/kova-sway-ipc-XXXXXX";
    EXPECT_NE(mkdtemp(directory), nullptr);
    Listener listener{directory, std::string(directory) + "/ipc.sock", -1};
    listener.fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is 34 characters long whatever name mkdtemp picks, which fits sun_path with its
    // NUL.
    strcpy(address.sun_path, listener.path.c_str());
    EXPECT_EQ(bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(listener.fd, backlog), 0);
    return listener;
}

void close_listener(const Listener& listener)
{
    close(listener.fd);
    // The socket file goes first, since rmdir removes only an empty directory.
    unlink(listener.path.c_str());
    rmdir(listener.directory.c_str());
}

TEST(SwayIpcConnect, ReachedOrRefusedByTheDeadline)
{
    Listener listener = listen_at(0);
    int64_t start = monotonic_ms();
    // The kernel queues the connection, so connect succeeds although this test never calls accept.
    int first = sway_ipc_connect(listener.path.c_str(), start + 1000);
    EXPECT_GE(first, 0) << "a listening socket";
    // The backlog holds one connection that nobody accepts: the next waits.
    int second = sway_ipc_connect(listener.path.c_str(), monotonic_ms() + 200);
    EXPECT_LT(second, 0) << "a compositor that accepts no more";
    EXPECT_LT(monotonic_ms() - start, 2000) << "ends by the deadline";
    if (first >= 0)
        close(first);
    if (second >= 0)
        close(second);

    // The next three calls have a full second left, so it is their paths that make them fail, not
    // the time.
    std::string gone = listener.directory + "/no-such.sock";
    EXPECT_LT(sway_ipc_connect(gone.c_str(), monotonic_ms() + 1000), 0) << "no socket";
    EXPECT_LT(sway_ipc_connect("", monotonic_ms() + 1000), 0) << "an empty path";
    EXPECT_LT(sway_ipc_connect(std::string(200, 'a').c_str(), monotonic_ms() + 1000), 0)
        << "a path longer than sun_path";
    EXPECT_LT(sway_ipc_connect(listener.path.c_str(), monotonic_ms() - 1), 0)
        << "a deadline already past";
    close_listener(listener);
}

}  // namespace
