// A bound on every blocking XCB call of a session: a thread that shuts the
// connection's socket down at the deadline, so that a server that stops
// answering makes each blocked read or write return with a connection
// error. No signal and no alarm(): the library runs inside an interpreter
// whose signals are its own.
#pragma once

#include <pthread.h>

#include <cstdint>

struct X11Watchdog {
    pthread_t thread;
    int wake;    // eventfd: stop early
    int socket;  // a duplicate of the connection's socket, ours to close
    int64_t deadline_ms;
};

// false, with nothing started, when the thread or its descriptors cannot
// be had. The socket is duplicated, so the connection may close its own.
bool x11_watchdog_start(X11Watchdog* watchdog, int socket, int64_t deadline_ms);

// Stops and joins the thread and closes its descriptors.
void x11_watchdog_stop(X11Watchdog* watchdog);
