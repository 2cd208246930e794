// A bound on every blocking XCB call of a session: a thread that shuts the
// connection's socket down at the deadline, so that a server that stops
// answering makes each blocked read or write return with a connection
// error. No signal and no alarm(): the library runs inside an interpreter
// whose signals are its own.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

// A set-up reply for libxcb, which reads it on the other end of a socket
// pair while its own thread waits: the watchdog's thread takes libxcb's
// set-up request from socket, then writes bytes there (libxcb reads them
// whole before it returns), then closes socket. The thread starts with
// the socket, before the server's reply is known, so that it runs by
// the time libxcb writes.
struct X11Feed {
    int socket;  // ours to close; -1: nothing to feed
    uint8_t* bytes;  // the watchdog's once given
    size_t length;
    bool given;  // bytes and length are set (x11_watchdog_feed); atomic access
};

struct X11Watchdog {
    pthread_t thread;
    int wake;    // eventfd: stop early
    int socket;  // a duplicate of the connection's socket, ours to close
    int64_t deadline_ms;
    X11Feed feed;     // the thread's from the start; socket -1 once closed
    size_t taken;     // bytes of libxcb's set-up request taken so far
    size_t written;   // bytes of feed.bytes written so far
};

// false, with nothing started, when the thread or its descriptors cannot
// be had; feed_socket (-1 for none) is closed then too. The socket is
// duplicated, so the connection may close its own. At the deadline the
// feed's socket is shut down as well.
bool x11_watchdog_start(X11Watchdog* watchdog, int socket, int64_t deadline_ms,
                        int feed_socket = -1);

// The reply to write on the feed's socket once libxcb's request came:
// bytes (malloc'd) are the watchdog's from here, freed on its thread when
// the feed ends, or by x11_watchdog_stop.
void x11_watchdog_feed(X11Watchdog* watchdog, uint8_t* bytes, size_t length);

// Stops and joins the thread and closes its descriptors.
void x11_watchdog_stop(X11Watchdog* watchdog);
