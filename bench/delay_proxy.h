// delay_proxy: a TCP display in front of the test desktop's unix socket that
// holds every chunk for a fixed time in each direction, so that a program's
// time through it grows by twice that time for each round trip it makes,
// however it pipelines.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

struct DelayProxy {
    int listener;             // 127.0.0.1, port 6000 + display
    int wake;                 // written to ask the thread to stop
    int wake_read;
    int display;              // DISPLAY=127.0.0.1:display reaches the proxy
    char server_path[108];    // the X server's unix socket
    std::atomic<int64_t> delay_ns;
    std::atomic<int> accepted;  // connections served since the start
    pthread_t worker;
};

// Listens on the first free port 6000 + M for M in [first, last] and serves
// every connection from one thread of its own, forwarding to server_path.
// false, with nothing left open, when no port or thread could be had.
bool delay_proxy_start(DelayProxy* proxy, const char* server_path, int first,
                       int last);

// The same on a unix socket at listen_path (which must not exist yet), as a
// compositor's or IPC socket is reached; the caller removes it after stop.
bool delay_proxy_start_at(DelayProxy* proxy, const char* server_path,
                          const char* listen_path);

// Chunks read from now on are held delay_us microseconds.
void delay_proxy_set_delay(DelayProxy* proxy, int delay_us);

// Stops the thread and closes every connection.
void delay_proxy_stop(DelayProxy* proxy);
