// The X connection's set-up, done by kova itself on the server's socket,
// so that a refusal's reason is kova's to keep: libxcb writes it to the
// process's standard error, which belongs to the caller (a REXX host's
// other threads among them). The accepted set-up is then handed to libxcb
// through a socket pair, and the server's socket put in its place.
#pragma once

#include <cstddef>
#include <cstdint>

#include <xcb/xcb.h>

#include "platform/backends/x11/x11_authority.h"
#include "platform/backends/x11/x11_watchdog.h"

enum X11SetupStatus {
    SETUP_ACCEPTED,
    SETUP_REFUSED,  // the server said no (Failed or Authenticate): reason says why
    SETUP_BROKEN,   // no whole reply by the deadline, or no memory for it
};

// The server's reply to the set-up request, as it came. The length field
// counts 4-byte words in 16 bits, so no reply holds more than
// SETUP_REPLY_MAX bytes.
struct X11SetupReply {
    uint8_t* bytes;  // malloc'd; the caller frees it
    size_t length;
};
constexpr size_t SETUP_HEADER = 8;
constexpr size_t SETUP_REPLY_MAX = SETUP_HEADER + size_t(UINT16_MAX) * 4;

// Sends the set-up request on fd (non-blocking, connected) with cookie, or
// with no authorization when cookie is nullptr, and reads the reply, each
// step bounded by deadline_ms. SETUP_ACCEPTED leaves the reply in *reply;
// SETUP_REFUSED writes the server's reason, cut to room and
// NUL-terminated, and nothing stays in *reply. fd stays open either way.
X11SetupStatus x11_setup_handshake(int fd, const X11Cookie* cookie, int64_t deadline_ms,
                                   X11SetupReply* reply, char* reason, size_t room);

// The reason of a refusal reply of length bytes (Failed or Authenticate),
// cut to room and NUL-terminated, trailing padding and blanks dropped.
// false when the reply is no refusal or its reason runs past length.
bool x11_setup_reason(const uint8_t* bytes, size_t length, char* reason, size_t room);

// A socket pair for x11_setup_hand_over: pair[0] the watchdog's feed
// (x11_watchdog_start), pair[1] libxcb's. false when none can be had.
bool x11_setup_pair(int pair[2]);

// A libxcb connection over fd, whose set-up reply is the accepted reply:
// libxcb makes its own set-up over the socket pair, where the watchdog,
// started with the pair's other end, takes libxcb's request and gives it
// the reply; then fd takes the place of xcb_end. The connection owns fd
// and xcb_end from here, also when it fails: nullptr then. The reply's
// bytes go to the watchdog, which frees them.
xcb_connection_t* x11_setup_hand_over(int fd, int xcb_end, X11SetupReply* reply,
                                      X11Watchdog* watchdog);
