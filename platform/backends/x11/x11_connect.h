// The socket of the display named by DISPLAY, opened by kova itself so
// that the connect, like every later wait, ends by the request's deadline.
#pragma once

#include <cstdint>

// DISPLAY as libxcb reads it.
struct X11Display {
    char host[256];  // "" or "unix": this host's unix socket
    int number;
    int screen;
};

// false when DISPLAY names no display, or a host longer than a DNS name.
bool x11_display_parse(X11Display* display);
// Whether display is a server on this host over a unix socket (":N",
// "unix:N").
bool x11_display_local(const X11Display& display);

// A connected stream socket (close-on-exec), or -1 when the display cannot
// be reached by deadline_ms. A local display is the server's abstract
// socket, else /tmp/.X11-unix/XN; "host:N" (a name, an address, or an IPv6
// address in brackets) is TCP port 6000 + N on each address of host in
// turn.
int x11_connect_socket(const X11Display& display, int64_t deadline_ms);
