// The MIT-MAGIC-COOKIE-1 for an X connection, read from the X authority
// file by kova itself and chosen for the connected socket as libxcb does.
// libXau's XauFileName keeps the file name in a static buffer that it frees
// and reallocates, so connections opened on several threads at once race.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t COOKIE_MAX = 64;
inline constexpr char MIT_MAGIC_COOKIE[] = "MIT-MAGIC-COOKIE-1";

// Authority entry families, as the file stores them.
constexpr uint16_t AUTHORITY_INTERNET = 0;
constexpr uint16_t AUTHORITY_INTERNET_V6 = 6;
constexpr uint16_t AUTHORITY_LOCAL = 256;
constexpr uint16_t AUTHORITY_WILD = 65535;

// The caller wipes data (explicit_bzero) once it has sent it.
struct X11Cookie {
    uint8_t data[COOKIE_MAX];
    uint32_t length;
};

// The server end of a connection as the authority file names it: a family,
// its address bytes (the host name for AUTHORITY_LOCAL, else the IP
// address in network order) and the display number in decimal.
struct AuthorityPeer {
    uint16_t family;
    uint16_t address_length;
    uint8_t address[256];
    char display[12];
};

// The peer of a display reached through this host's own socket: family
// Local with this host's name. false when the host name is unknown.
bool authority_peer_local(int display_number, AuthorityPeer* peer);

// The peer of a connected X socket as libxcb names it when it picks an
// entry: a unix socket, or TCP to 127.0.0.1, ::1 or ::ffff:127.0.0.1, is
// Local; other TCP peers are Internet or InternetV6 with their address.
// false for other socket families.
bool authority_peer_of_socket(int fd, int display_number, AuthorityPeer* peer);

// The first MIT-MAGIC-COOKIE-1 entry for peer among the authority entries
// read from fd: one whose family is Wild, or peer's family with the same
// address, and whose display number is empty or peer's. Entries of other
// authorization names are passed over, and so are cookies longer than
// COOKIE_MAX. The entries are streamed through a fixed buffer and only
// the current entry is looked at; no more than AUTHORITY_FILE_MAX bytes are
// read, and no read starts once deadline_ms has passed. false when there
// is none within those bounds, on a read error, or when the stream ends
// inside an entry before a match; then cookie holds nothing. Reads fd from
// where it stands and leaves it open.
bool authority_find_cookie(int fd, const AuthorityPeer* peer, int64_t deadline_ms,
                           X11Cookie* cookie);

// No authority file a desktop writes comes near this (an entry takes a few
// dozen bytes): a larger one is not read to its end, whatever it is.
constexpr size_t AUTHORITY_FILE_MAX = size_t(1) << 20;

enum AuthorityRead {
    AUTHORITY_FOUND,
    AUTHORITY_NONE,     // no file, none found in it, or not a regular file
    AUTHORITY_STALLED,  // the file system did not answer by the deadline
};

// The same from the file named by XAUTHORITY, else $HOME/.Xauthority (an
// empty variable counts as unset). Only a regular file is read: a FIFO, a
// device or a directory gives AUTHORITY_NONE without blocking. The open and
// the reads run on a thread of their own (deadline_job.h), waited for until
// deadline_ms: a file system that stops answering (an NFS or sshfs home
// whose server stopped) gives AUTHORITY_STALLED then, and at once for as
// long as that read of the same file is still under way in this process.
AuthorityRead authority_read(const AuthorityPeer* peer, int64_t deadline_ms, X11Cookie* cookie);

// The same in two steps, so that the file is read while the caller
// connects: authority_read_begin starts the read for peer, and
// authority_read_end, called once for each begin, waits for it until
// deadline_ms and answers as authority_read.
struct AuthorityCookieRead;
struct DeadlineJobThread;
struct AuthorityPending {
    AuthorityCookieRead* read;
    DeadlineJobThread* thread;  // nullptr: no read runs, and refused answers
    AuthorityRead refused;
};
void authority_read_begin(const AuthorityPeer* peer, int64_t deadline_ms,
                          AuthorityPending* pending);
AuthorityRead authority_read_end(AuthorityPending* pending, int64_t deadline_ms,
                                 X11Cookie* cookie);
