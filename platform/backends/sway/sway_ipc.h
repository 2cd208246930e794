// sway's IPC on its unix socket: "i3-ipc" framed messages (magic, then the
// payload's length and the message type, both uint32 in native byte order)
// with every wait bounded by a deadline. We own the socket, so poll does it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t SWAY_IPC_MAGIC_SIZE = 6;
constexpr size_t SWAY_IPC_HEADER_SIZE = SWAY_IPC_MAGIC_SIZE + 8;

// A reply longer than this is no tree of a real desktop: the read fails
// rather than follow it. A tree is read in chunks as it comes, never held
// whole.
constexpr uint32_t SWAY_IPC_REPLY_CAP = 64u << 20;

// The longest message held whole: every reply but the tree, and an event.
// A longer reply fails its read; a longer event is passed over.
constexpr uint32_t SWAY_IPC_WHOLE_CAP = 1u << 20;

// The longest payload we send (a command naming one view).
constexpr uint32_t SWAY_IPC_PAYLOAD_MAX = 128;

enum SwayMessageType : uint32_t {
    SWAY_RUN_COMMAND = 0,
    SWAY_SUBSCRIBE = 2,
    SWAY_GET_TREE = 4,
    SWAY_GET_VERSION = 7,
    SWAY_GET_SEATS = 101,
};

// Events carry the type's high bit; they come only after a SUBSCRIBE.
constexpr uint32_t SWAY_EVENT_BIT = 0x80000000u;
constexpr uint32_t SWAY_EVENT_WINDOW = SWAY_EVENT_BIT | 3;

// One received message. bytes holds length payload bytes (never null after
// a receive, even for an empty payload); the buffer is the caller's (zeroed
// to start with, grown by each receive as needed, released with
// free(bytes)).
struct SwayReply {
    char* bytes;
    size_t capacity;
    uint32_t length;
    uint32_t type;
};

enum SwayHeaderCheck {
    SWAY_HEADER_OK,
    SWAY_HEADER_BAD_MAGIC,
    SWAY_HEADER_TOO_LONG,  // the payload would pass SWAY_IPC_REPLY_CAP
};

void sway_ipc_header_encode(uint32_t type, uint32_t length,
                            uint8_t (&header)[SWAY_IPC_HEADER_SIZE]);
SwayHeaderCheck sway_ipc_header_decode(const uint8_t (&header)[SWAY_IPC_HEADER_SIZE],
                                       uint32_t* type, uint32_t* length);

// A connected non-blocking stream socket (close-on-exec) to the unix socket
// at path, or -1 when it cannot be reached by deadline_ms.
int sway_ipc_connect(const char* path, int64_t deadline_ms);

// Writes one message; false when the payload passes SWAY_IPC_PAYLOAD_MAX,
// the socket broke (no SIGPIPE is raised) or it stayed full until
// deadline_ms.
bool sway_ipc_send(int fd, uint32_t type, const char* payload, uint32_t length,
                   int64_t deadline_ms);

// Reads the next message's header; false when it is not sway's, its
// payload passes SWAY_IPC_REPLY_CAP, or it is not whole by deadline_ms.
bool sway_ipc_receive_header(int fd, uint32_t* type, uint32_t* length, int64_t deadline_ms);

// Reads length payload bytes into to; false when the peer closed or they
// are not all there by deadline_ms.
bool sway_ipc_read_payload(int fd, char* to, uint32_t length, int64_t deadline_ms);

// Reads the next whole message, reply or event, into *reply. An event
// longer than SWAY_IPC_WHOLE_CAP is read to its end and given with an
// empty payload. false when the header is not sway's, a reply passes
// SWAY_IPC_WHOLE_CAP, the buffer cannot grow, the peer closed, or the
// message is not whole by deadline_ms. The deadline is looked at after
// every chunk read, so a stream of messages ends at it too.
bool sway_ipc_receive(int fd, SwayReply* reply, int64_t deadline_ms);

// Reads up to the header of the reply of the given type, passing over
// events (read to their end, kept nowhere); its payload, *length bytes, is
// left to read. Replies come in the order of their requests, so any other
// reply is an error.
bool sway_ipc_await_header(int fd, uint32_t type, uint32_t* length, int64_t deadline_ms);

// The same, with the reply read whole into *reply (at most
// SWAY_IPC_WHOLE_CAP).
bool sway_ipc_await_reply(int fd, uint32_t type, SwayReply* reply,
                          int64_t deadline_ms);

// Sends one message (payload a C string) and reads its reply.
bool sway_ipc_request(int fd, uint32_t type, const char* payload,
                      SwayReply* reply, int64_t deadline_ms);
