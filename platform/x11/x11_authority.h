// The MIT-MAGIC-COOKIE-1 for a local display, read from the X authority
// file by kova itself. xcb_connect would ask libXau, whose XauFileName
// keeps the file name in a static buffer that it frees and reallocates:
// connections opened on several threads at once race on it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t COOKIE_MAX = 64;
inline constexpr char MIT_MAGIC_COOKIE[] = "MIT-MAGIC-COOKIE-1";

struct X11Cookie {
    uint8_t data[COOKIE_MAX];
    uint32_t length;
};

// Finds, in the bytes of an X authority file, the MIT-MAGIC-COOKIE-1 entry
// for the local host host_name and the display number display (decimal
// digits): an entry of family Local for that host, or of family Wild, whose
// display number is display or empty. The first such entry wins. false when
// there is none, or the file ends inside an entry.
bool authority_find_cookie(const uint8_t* file, size_t length,
                           const char* host_name, const char* display,
                           X11Cookie* cookie);

// The same from the file named by XAUTHORITY, else ~/.Xauthority. false
// when there is no file or no such entry.
bool authority_read_cookie(int display_number, X11Cookie* cookie);
