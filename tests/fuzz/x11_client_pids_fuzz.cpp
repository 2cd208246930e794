// Fuzz target of the decode of X-Resource's QueryClientIds reply. Input: a
// byte choosing the resource mask, a byte counting the windows (at most
// 63), each window's id in four bytes, then the reply's bytes, its length
// the rest of the input. The decode must give each window the pid that a
// plain walk over the values gives: the last value of the window's
// client with the pid mask and four bytes, the walk ending at the first
// value that runs past the reply; every other window keeps what it held.
#include <cstring>
#include <vector>

#include "platform/backends/x11/x11_client_pids.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

constexpr uint32_t MASKS[] = {0x001FFFFF, 0x000FFFFF, 0x0000FFFF, 0};
constexpr uint32_t PID_MASK = 2;  // XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID
constexpr uint32_t UNNAMED = 0xDEADBEEF;

uint32_t word(const uint8_t* bytes)
{
    uint32_t value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

// The reply's values walked front to back, each looked for among all windows.
void plain_walk(const uint8_t* reply, size_t length, uint32_t mask,
                const std::vector<X11Window>& windows, std::vector<uint32_t>* pids)
{
    if (length < 32)
        return;
    uint32_t values = word(reply + 8);
    size_t at = 32;
    for (uint32_t v = 0; v < values && at + 12 <= length; v++) {
        uint32_t client = word(reply + at);
        uint32_t kind = word(reply + at + 4);
        uint32_t bytes = word(reply + at + 8);
        at += 12;
        if (bytes > length - at)
            return;
        for (size_t i = 0; i < windows.size(); i++)
            if (kind == PID_MASK && bytes == 4 && (windows[i].window & ~mask) == client)
                (*pids)[i] = word(reply + at);
        at += bytes;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input{data, size, 0};
    uint32_t mask = MASKS[take_byte(&input) % 4];
    uint32_t count = take_byte(&input) % 64;
    std::vector<X11Window> windows(count);
    for (X11Window& window : windows) {
        size_t taken = 0;
        uint8_t id[4] = {};
        memcpy(id, take_bytes(&input, 4, &taken), taken);
        window = {word(id), word(id), true, false};
    }
    size_t length = 0;
    const uint8_t* taken = take_bytes(&input, bytes_left(&input), &length);
    // A copy of its own length, so that a read past it is the sanitizer's.
    std::vector<uint8_t> reply(taken, taken + length);
    std::vector<uint32_t> pids(count, UNNAMED);
    std::vector<uint32_t> expected(count, UNNAMED);
    x11_client_pids_decode(reply.data(), reply.size(), mask, windows.data(), count,
                           pids.data());
    plain_walk(reply.data(), reply.size(), mask, windows, &expected);
    require(pids == expected, "each window gets its client's last pid value");
    return 0;
}
