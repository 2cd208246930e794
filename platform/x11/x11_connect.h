// The socket of the display named by DISPLAY, opened by kova itself so
// that the connect, like every later wait, ends by the request's deadline.
#pragma once

#include <cstdint>

// A connected stream socket (close-on-exec), or -1 when the display cannot
// be reached by deadline_ms. *display_number and *screen_number come from
// the display name. A local display (":N", "unix:N") is the server's
// abstract socket, else /tmp/.X11-unix/XN; "host:N" (a name, an address,
// or an IPv6 address in brackets) is TCP port 6000 + N on each address of
// host in turn.
int x11_connect_socket(int64_t deadline_ms, int* display_number,
                       int* screen_number);
// Whether DISPLAY names a server on this host over a unix socket (":N",
// "unix:N"), which x11_connect_socket then connects to, and its number.
bool x11_display_local(int* display_number);
