// Window titles from raw name-property bytes: which property wins, Latin-1
// conversion, and the cut at MAXNAMEL bytes on a UTF-8 boundary.
#include <gtest/gtest.h>

#include <string>

#include "platform/x11/title_decode.h"

namespace {

NameProperty utf8(const std::string& bytes)
{
    return {NAME_UTF8, reinterpret_cast<const uint8_t*>(bytes.data()),
            uint32_t(bytes.size())};
}

NameProperty latin1(const std::string& bytes)
{
    return {NAME_LATIN1, reinterpret_cast<const uint8_t*>(bytes.data()),
            uint32_t(bytes.size())};
}

const NameProperty ABSENT = {NAME_ABSENT, nullptr, 0};

std::string decode(NameProperty net_wm_name, NameProperty wm_name)
{
    char title[MAXNAMEL + 4];
    memset(title, 'Z', sizeof title);
    title_decode(net_wm_name, wm_name, title);
    EXPECT_TRUE(memchr(title, 0, MAXNAMEL + 1)) << "not terminated in time";
    return title;
}

TEST(TitleDecode, WhichNameIsTaken)
{
    std::string net = "Net name", old = "Old name", empty;
    EXPECT_EQ(decode(utf8(net), latin1(old)), "Net name");
    EXPECT_EQ(decode(ABSENT, latin1(old)), "Old name");
    EXPECT_EQ(decode(utf8(empty), latin1(old)), "Old name");
    EXPECT_EQ(decode(ABSENT, utf8(old)), "Old name");
    EXPECT_EQ(decode(ABSENT, ABSENT), "");
}

TEST(TitleDecode, Latin1BecomesUtf8)
{
    std::string cafe = "Caf\xe9", escaped = "ab\x1b%Gcd";
    EXPECT_EQ(decode(ABSENT, latin1(cafe)), "Caf\xc3\xa9");
    EXPECT_EQ(decode(ABSENT, latin1(escaped)), "ab");
}

TEST(TitleDecode, CutAtSixtyBytesOnACharacterBoundary)
{
    std::string ascii(70, 'a');
    EXPECT_EQ(decode(utf8(ascii), ABSENT), std::string(60, 'a'));

    // 59 ASCII bytes and a two-byte character that would end at byte 61.
    std::string straddling = std::string(59, 'a') + "\xc3\xa9" + "b";
    EXPECT_EQ(decode(utf8(straddling), ABSENT), std::string(59, 'a'));

    // 58 bytes and a four-byte character that crosses the cut.
    std::string emoji = std::string(58, 'a') + "\xf0\x9f\x98\x80";
    EXPECT_EQ(decode(utf8(emoji), ABSENT), std::string(58, 'a'));

    // Exactly 60 bytes that end with a whole character stay whole.
    std::string exact = std::string(58, 'a') + "\xc3\xa9";
    EXPECT_EQ(decode(utf8(exact), ABSENT), exact);

    // Latin-1 that doubles past the cut stops before the character.
    std::string accents(40, '\xe9');
    EXPECT_EQ(decode(ABSENT, latin1(accents)).size(), 60u);
    std::string odd = "a" + std::string(40, '\xe9');
    EXPECT_EQ(decode(ABSENT, latin1(odd)).size(), 59u);
}

TEST(TitleDecode, NulEndsTheTitleAndBadUtf8IsKept)
{
    std::string with_nul("ab\0cd", 5);
    EXPECT_EQ(decode(utf8(with_nul), ABSENT), "ab");
    std::string continuation_run(70, '\x80');
    EXPECT_EQ(decode(utf8(continuation_run), ABSENT).size(), 60u);
}

}  // namespace
