// The decode of X-Resource's QueryClientIds reply: which window's client
// gets which process id, from the reply's bytes as the X server sends them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/backends/x11/x11_client_pids.h"

namespace {

// Client bits above 0x001FFFFF, as Xorg hands them out.
constexpr uint32_t MASK = 0x001FFFFF;
constexpr uint32_t PID_MASK = 2;   // XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID
constexpr uint32_t XID_MASK = 1;   // XCB_RES_CLIENT_ID_MASK_CLIENT_XID

std::string word(uint32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// One value: the client's bits, the mask, and the value's words.
std::string value(uint32_t client, uint32_t mask, const std::vector<uint32_t>& words)
{
    std::string bytes = word(client) + word(mask) + word(uint32_t(4 * words.size()));
    for (uint32_t w : words)
        bytes += word(w);
    return bytes;
}

// A reply of count values: the 32-byte header, its length in words past it.
std::string reply(uint32_t count, const std::string& values)
{
    std::string header = std::string(1, '\1') + '\0' + std::string(2, '\0') +
        word(uint32_t(values.size() / 4)) + word(count) + std::string(20, '\0');
    return header + values;
}

// The windows: two of client 0x00400000, one of 0x00600000.
const X11Window WINDOWS[] = {
    {0x00400001, 0, false, false},
    {0x00600005, 0, false, false},
    {0x00400009, 0, false, false},
};
constexpr uint32_t COUNT = sizeof WINDOWS / sizeof WINDOWS[0];

std::vector<uint32_t> decoded(const std::string& bytes)
{
    std::vector<uint32_t> pids(COUNT, 0);
    x11_client_pids_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), MASK,
                           WINDOWS, COUNT, pids.data());
    return pids;
}

TEST(X11ClientPids, EachWindowGetsItsClientsPid)
{
    struct {
        const char* what;
        std::string bytes;
        std::vector<uint32_t> pids;
    } rows[] = {
        // what the server says
        {"both clients", reply(2, value(0x00400000, PID_MASK, {41}) + value(0x00600000, PID_MASK, {42})),
         {41, 42, 41}},
        {"one client has none", reply(1, value(0x00600000, PID_MASK, {42})), {0, 42, 0}},
        {"no values", reply(0, ""), {0, 0, 0}},
        // values that are no pid
        {"a client id, not a pid", reply(1, value(0x00400000, XID_MASK, {0x00400000})), {0, 0, 0}},
        {"a pid of eight bytes", reply(1, value(0x00400000, PID_MASK, {41, 0})), {0, 0, 0}},
        {"both masks at once", reply(1, value(0x00400000, PID_MASK | XID_MASK, {41})), {0, 0, 0}},
        {"a client of no window", reply(1, value(0x00800000, PID_MASK, {43})), {0, 0, 0}},
        // replies that end early
        {"a value past the end", reply(2, value(0x00400000, PID_MASK, {41}) +
                                              value(0x00600000, PID_MASK, {42}).substr(0, 14)),
         {41, 0, 41}},
        {"more values counted than sent", reply(3, value(0x00600000, PID_MASK, {42})), {0, 42, 0}},
        {"a value's length past the end",
         reply(1, word(0x00400000) + word(PID_MASK) + word(400) + word(41)), {0, 0, 0}},
        {"shorter than the header", reply(1, value(0x00400000, PID_MASK, {41})).substr(0, 31),
         {0, 0, 0}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(decoded(row.bytes), row.pids) << row.what;
}

}  // namespace
