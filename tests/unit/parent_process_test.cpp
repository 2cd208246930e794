// The parent process id read from /proc/PID/stat text: the PPID after the
// last ')', and 0 for every text that does not hold one whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/shared/linux/parent_process.h"

namespace {

// One text and the parent id expected from it. An expected 0 covers both a refused text and a real
// parent of 0, as process 1 has.
struct StatRow {
    std::string stat;
    uint32_t expected;
    const char* shows;
};

// What follows the PPID in a whole line. It must start with a blank, because a PPID counts only
// when a byte after it shows that its digits are complete.
const char REST[] = " 1234 1234 0 -1 4194560 100 0 0 0 1 2 0 0 20 0 1 0\n";

// The row "77 (x) S 9) S 55" shows why the last ')' counts: reading from an earlier one would give
// 9 instead of 55. The row cut after "S 98" gives 0, since those digits may be the start of 987.
TEST(ParentFromStat, Table)
{
    const StatRow rows[] = {
        // Well-formed lines.
        {std::string("1234 (bash) S 987") + REST, 987, "normal line"},
        {"1234 (bash) S 987\n", 987, "PPID as the last field"},
        {std::string("1 (systemd) S 0") + REST, 0, "init has parent 0"},
        {std::string("77 (a) (b) R 55") + REST, 55, "\") (\" inside COMM"},
        {std::string("77 (x) S 9) S 55") + REST, 55,
         "a COMM that mimics the fields"},
        {std::string("77 (Web Content) S 42") + REST, 42, "blanks in COMM"},
        {std::string("77 ()) Z 42") + REST, 42, "COMM of a single ')'"},
        {std::string("77 ( ) S 42") + REST, 42, "COMM of a single blank"},
        {std::string("77 (x) S 4294967295") + REST, 4294967295u,
         "largest 32-bit PPID"},
        // Truncated texts.
        {"", 0, "empty"},
        {"1234 (bash", 0, "cut inside COMM"},
        {"1234 (bash)", 0, "cut after COMM"},
        {"1234 (bash) ", 0, "cut before STATE"},
        {"1234 (bash) S", 0, "cut after STATE"},
        {"1234 (bash) S ", 0, "cut before PPID"},
        {"1234 (bash) S 98", 0, "cut inside PPID, or just after it"},
        // Malformed texts.
        {"1234 bash S 987 1234\n", 0, "no parenthesis at all"},
        {std::string("1234 (bash) S x987") + REST, 0, "PPID not a number"},
        {std::string("1234 (bash) S -1") + REST, 0, "negative PPID"},
        {std::string("1234 (bash) S 98x7") + REST, 0, "PPID with junk"},
        {std::string("1234 (bash)  987") + REST, 0, "STATE missing"},
        {std::string("1234 (bash) SS 987") + REST, 0, "STATE of two bytes"},
        {std::string("1234 (bash)S 987") + REST, 0, "no blank after ')'"},
        // Numbers past 32 bits.
        {std::string("1 (x) S 4294967296") + REST, 0, "2^32"},
        {std::string("1 (x) S 99999999999999999999999") + REST, 0,
         "far past 64 bits"},
    };
    for (const StatRow& row : rows)
        EXPECT_EQ(parent_from_stat(row.stat.data(), row.stat.size()),
                  row.expected)
            << "[" << row.stat << "]: " << row.shows;
}

TEST(ParentFromStat, ReadsOnlyLengthBytes)
{
    const char stat[] = "1234 (bash) S 987 1234";
    // 18 bytes end just after the blank behind 987, so the PPID is whole.
    EXPECT_EQ(parent_from_stat(stat, 18), 987u);
    // 16 bytes end after "98", and the array goes on with the 7, so reading past the length would
    // give 987 here.
    EXPECT_EQ(parent_from_stat(stat, 16), 0u) << "the cut hides ' 987 '";
}

TEST(ParentProcess, ThisProcess)
{
    EXPECT_EQ(parent_process(uint32_t(getpid())), uint32_t(getppid()));
    // No process has the id 0, and a failed lookup gives 0 as well.
    EXPECT_EQ(parent_process(0), 0u);
    EXPECT_EQ(parent_process(UINT32_MAX), 0u) << "past any pid_max";
}

// The chain starts at the process itself, runs through real parents, and
// never holds process 1, the ancestor of everything, nor goes past room.
TEST(ProcessAncestry, NearestFirstAndNeverInit)
{
    uint32_t chain[ANCESTRY_MAX];
    uint32_t length = process_ancestry(uint32_t(getpid()), chain, ANCESTRY_MAX);
    // Guards the read of chain[0], which is not initialised when the chain is empty.
    ASSERT_GE(length, 1u);
    EXPECT_EQ(chain[0], uint32_t(getpid()));
    // When the parent is process 1, or lies outside this PID namespace and shows as 0, the chain
    // may hold this process alone.
    if (getppid() > 1) {
        ASSERT_GE(length, 2u);
        EXPECT_EQ(chain[1], uint32_t(getppid()));
    }
    for (uint32_t i = 0; i < length; i++)
        EXPECT_GT(chain[i], 1u) << "at " << i;
    // With room for one, the chain stops at the process itself though it has parents.
    EXPECT_EQ(process_ancestry(uint32_t(getpid()), chain, 1), 1u);
    // Starting from process 1 gives an empty chain, because the rule that leaves it out holds for
    // the start too.
    EXPECT_EQ(process_ancestry(1, chain, ANCESTRY_MAX), 0u);
    EXPECT_EQ(process_ancestry(0, chain, ANCESTRY_MAX), 0u);
}

}  // namespace
