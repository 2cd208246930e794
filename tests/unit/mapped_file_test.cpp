// The file mapped at an address, read from /proc/PID/maps lines: the path
// of the line whose range holds the address, and none for every line that
// names no file to open by that name.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/shared/linux/maps/mapped_file.h"

namespace {

struct MapsRow {
    std::string line;
    uintptr_t address;
    MapsLine expected;
    const char* path;  // for MAPS_LINE_FILE
    const char* shows;
};

// The prefix the kernel writes before a path, padded to its column.
const std::string CODE = "7f3a1c000000-7f3a1c020000 r-xp 00002000 fe:01 1835266";
const std::string PAD = "                    ";
const uintptr_t INSIDE = 0x7f3a1c001234;

TEST(MapsLinePath, Table)
{
    const MapsRow rows[] = {
        // The line that holds the address names its file.
        {CODE + PAD + "/usr/lib/x86_64-linux-gnu/libkova2.so", INSIDE, MAPS_LINE_FILE,
         "/usr/lib/x86_64-linux-gnu/libkova2.so", "a library's code"},
        {CODE + PAD + "/home/a b/build/libkova2.so", INSIDE, MAPS_LINE_FILE,
         "/home/a b/build/libkova2.so", "a blank inside the path"},
        {CODE + " /x/libkova2.so", INSIDE, MAPS_LINE_FILE, "/x/libkova2.so",
         "one blank before the path (a long inode)"},
        {CODE + PAD + "/x/libkova2.so", 0x7f3a1c000000, MAPS_LINE_FILE, "/x/libkova2.so",
         "the range's first byte"},
        {"00400000-00452000 r-xp 00000000 103:0a 18446744073709551615 /bin/regina",
         0x400000, MAPS_LINE_FILE, "/bin/regina", "short numbers, a wide device"},
        // Lines whose range does not hold the address.
        {CODE + PAD + "/x/libkova2.so", 0x7f3a1c020000, MAPS_LINE_ELSEWHERE, nullptr,
         "the range's end is past it"},
        {CODE + PAD + "/x/libkova2.so", 0x7f3a1bffffff, MAPS_LINE_ELSEWHERE, nullptr,
         "just below the range"},
        {"7f3a1c000000-7f3a1c020000 garbage", 0x1000, MAPS_LINE_ELSEWHERE, nullptr,
         "the rest of another range's line is not read"},
        // The line holds the address but names no file to trust.
        {CODE + PAD + "/x/libkova2.so (deleted)", INSIDE, MAPS_LINE_REFUSED, nullptr,
         "a library deleted or replaced since"},
        {CODE + PAD + "/x/a\\012b/libkova2.so", INSIDE, MAPS_LINE_REFUSED, nullptr,
         "a newline in the path, escaped by the kernel"},
        {CODE + PAD + "[heap]", INSIDE, MAPS_LINE_REFUSED, nullptr, "a named anonymous map"},
        {CODE + " ", INSIDE, MAPS_LINE_REFUSED, nullptr, "no path at all"},
        {CODE + PAD + "build/libkova2.so", INSIDE, MAPS_LINE_REFUSED, nullptr,
         "a relative path"},
        {CODE + PAD + "(unreachable)/x/libkova2.so", INSIDE, MAPS_LINE_REFUSED, nullptr,
         "outside this process's root"},
        {CODE + PAD + "/" + std::string(PATH_MAX - 1, 'a'), INSIDE, MAPS_LINE_REFUSED,
         nullptr, "a path with no room for its NUL"},
        // Malformed lines.
        {"", INSIDE, MAPS_LINE_REFUSED, nullptr, "empty"},
        {"7f3a1c000000 7f3a1c020000 r-xp 0 fe:01 1 /x", INSIDE, MAPS_LINE_REFUSED, nullptr,
         "no dash in the range"},
        {"7f3a1c000000-7f3a1c020000", INSIDE, MAPS_LINE_REFUSED, nullptr,
         "cut after the range"},
        {"7F3A1C000000-7F3A1C020000 r-xp 0 fe:01 1 /x", INSIDE, MAPS_LINE_REFUSED, nullptr,
         "upper-case hex, which the kernel never writes"},
        {"17f3a1c0000000000-17f3a1c0000020000 r-xp 0 fe:01 1 /x", INSIDE, MAPS_LINE_REFUSED,
         nullptr, "a range past 64 bits"},
        {"7f3a1c000000-7f3a1c020000 r-x 00002000 fe:01 1 /x", INSIDE, MAPS_LINE_REFUSED,
         nullptr, "three bytes of permissions"},
        {"7f3a1c000000-7f3a1c020000 r-xp 00002000 fe01 1 /x", INSIDE, MAPS_LINE_REFUSED,
         nullptr, "a device without its colon"},
        {"7f3a1c000000-7f3a1c020000 r-xp 00002000 fe:01 /x", INSIDE, MAPS_LINE_REFUSED,
         nullptr, "no inode"},
        {"7f3a1c000000-7f3a1c020000 r-xp 00002000 fe:01 1", INSIDE, MAPS_LINE_REFUSED,
         nullptr, "cut after the inode"},
    };
    for (const MapsRow& row : rows) {
        char path[PATH_MAX] = "untouched";
        MapsLine got = maps_line_path(row.line.data(), row.line.size(), row.address, path,
                                      sizeof path);
        EXPECT_EQ(got, row.expected) << "[" << row.line << "]: " << row.shows;
        EXPECT_STREQ(path, row.expected == MAPS_LINE_FILE ? row.path : "untouched")
            << "[" << row.line << "]: " << row.shows;
    }
}

TEST(MapsLinePath, ReadsOnlyLengthBytes)
{
    const std::string line = CODE + PAD + "/x/libkova2.so";
    char path[PATH_MAX];
    ASSERT_EQ(maps_line_path(line.data(), line.size() - 3, INSIDE, path, sizeof path),
              MAPS_LINE_FILE);
    EXPECT_STREQ(path, "/x/libkova2");
}

// In this process: the file that holds this test's own code is the test
// program, by its real path; an address that nothing maps has none.
TEST(MappedFilePath, ThisProcess)
{
    char path[PATH_MAX];
    ASSERT_TRUE(mapped_file_path(reinterpret_cast<const void*>(&maps_line_path), path,
                                 sizeof path));
    char real[PATH_MAX];
    ASSERT_TRUE(realpath("/proc/self/exe", real));
    EXPECT_STREQ(path, real);

    Dl_info libc{};
    ASSERT_TRUE(dladdr(reinterpret_cast<const void*>(&abort), &libc));
    ASSERT_TRUE(mapped_file_path(reinterpret_cast<const void*>(&abort), path, sizeof path));
    ASSERT_TRUE(realpath(libc.dli_fname, real));
    EXPECT_STREQ(path, real) << "a shared library, by its resolved path";

    EXPECT_FALSE(mapped_file_path(nullptr, path, sizeof path));
    EXPECT_FALSE(mapped_file_path(reinterpret_cast<const void*>(&maps_line_path), path, 8))
        << "no room for the path";
}

// A file whose path is longer than the list's reading buffer, made through
// folders opened one by one (open refuses a path past PATH_MAX): its line
// is refused, and the lines after it are still read.
TEST(MappedFilePath, PastTooLongALine)
{
    char top[] = "/tmp/kova-maps-XXXXXX";
    ASSERT_TRUE(mkdtemp(top));
    const std::string name(200, 'd');
    std::vector<int> folders{open(top, O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    while (folders.size() < 24 && folders.back() >= 0) {
        mkdirat(folders.back(), name.c_str(), 0700);
        folders.push_back(openat(folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    ASSERT_GE(folders.back(), 0);
    int fd = openat(folders.back(), "file", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "x", 1), 1);
    void* mapped = mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    ASSERT_NE(mapped, MAP_FAILED);

    char path[PATH_MAX];
    EXPECT_FALSE(mapped_file_path(mapped, path, sizeof path)) << "the long line itself";
    EXPECT_TRUE(mapped_file_path(reinterpret_cast<const void*>(&abort), path, sizeof path))
        << "libc, mapped above it and so listed after it";

    munmap(mapped, 1);
    unlinkat(folders.back(), "file", 0);
    for (size_t i = folders.size() - 1; i > 0; i--) {
        close(folders[i]);
        unlinkat(folders[i - 1], name.c_str(), AT_REMOVEDIR);
    }
    close(folders[0]);
    rmdir(top);
}

}  // namespace
