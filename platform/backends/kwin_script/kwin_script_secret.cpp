// The script's secret: drawn from getrandom, compared in constant time.
#include "platform/backends/kwin_script/kwin_script_secret.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

bool kwin_script_secret_make(char (&secret)[KWIN_SCRIPT_SECRET_ROOM])
{
    static const char HEX[] = "0123456789abcdef";
    uint8_t bytes[KWIN_SCRIPT_SECRET_BYTES];
    // Set before anything can fail, so every false return leaves the empty secret that
    // kwin_script_secret_same refuses.
    secret[0] = '\0';
    size_t got = 0;
    // getrandom may give fewer bytes than asked, so each round continues at got; an interrupted
    // call is repeated, any other failure ends the attempt.
    while (got < sizeof bytes) {
        ssize_t step = getrandom(bytes + got, sizeof bytes - got, GRND_NONBLOCK);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        got += size_t(step);
    }
    for (size_t i = 0; i < sizeof bytes; i++) {
        // High half first: the byte 0xA7 becomes "a" and "7".
        secret[2 * i] = HEX[bytes[i] >> 4];
        secret[2 * i + 1] = HEX[bytes[i] & 0x0F];
    }
    secret[2 * KWIN_SCRIPT_SECRET_BYTES] = '\0';
    // Unlike a plain memset, this clearing is not dropped by the optimizer.
    explicit_bzero(bytes, sizeof bytes);
    return true;
}

bool kwin_script_secret_same(const char* given, const char (&secret)[KWIN_SCRIPT_SECRET_ROOM])
{
    constexpr size_t LENGTH = 2 * KWIN_SCRIPT_SECRET_BYTES;
    // The length is no secret; the digits are all looked at, wherever the
    // first difference lies.
    if (!given || strnlen(given, LENGTH + 1) != LENGTH ||
        strnlen(secret, KWIN_SCRIPT_SECRET_ROOM) != LENGTH)
        return false;
    // Collects the differing bits of all pairs, with no early exit; it stays 0 only when every
    // digit matches.
    uint8_t differ = 0;
    for (size_t i = 0; i < LENGTH; i++)
        differ |= uint8_t(given[i] ^ secret[i]);
    return differ == 0;
}
