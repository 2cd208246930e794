// Which texts pass as unique bus names: the only bus names that may reach
// a script or a file name. (The bus itself is met end to end, on KWin.)
#include <gtest/gtest.h>

#include <string>

#include "platform/shared/dbus/session_bus.h"

namespace {

TEST(SessionBus, UniqueNames)
{
    struct {
        const char* text;
        bool valid;
    } rows[] = {
        {":1.42", true},
        {":0.0", true},
        {":123456.7890", true},
        {"org.kde.KWin", false},
        {"1.42", false},
        {":1", false},
        {":1.", false},
        {":.42", false},
        {":1.42.3", false},
        {":1.4a", false},
        {":1.42 ", false},
        {":1.42\"", false},
        {"", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(session_bus_unique_name_valid(row.text), row.valid) << row.text;
    EXPECT_FALSE(session_bus_unique_name_valid(nullptr));
    std::string long_name = ":1." + std::string(BUS_NAME_ROOM, '1');
    EXPECT_FALSE(session_bus_unique_name_valid(long_name.c_str()));
}

}  // namespace
