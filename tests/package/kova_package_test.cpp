// The Debian package as a user meets it: apt-get installs it, the installed
// kova and libkova2.so (through regina, with no LD_LIBRARY_PATH) work on a
// private Xvfb with openbox, and a purge leaves nothing of it. Runs only as
// root, and never over a kova that is on the system already.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/x_test_desktop.h"

namespace {

const std::string LIBRARY =
    "/usr/lib/" KOVA_LIBRARY_ARCHITECTURE "/libkova2.so";

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

bool is_directory(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool contains(const std::vector<std::string>& lines, const std::string& line)
{
    for (const std::string& each : lines)
        if (each == line)
            return true;
    return false;
}

// Whether dpkg knows a package kova in any state but forgotten.
bool dpkg_knows_kova()
{
    ProgramRun run =
        run_program({"dpkg-query", "-W", "-f=${db:Status-Status}", "kova"});
    return run.exit_code == 0 && !run.out.empty() && run.out != "not-installed";
}

std::string deb_path()
{
    ProgramRun arch = run_program({"dpkg", "--print-architecture"});
    std::string name = arch.out.substr(0, arch.out.find('\n'));
    return std::string(KOVA_PACKAGE_TREE) + "/kova_" KOVA_VERSION "_" + name + ".deb";
}

// The files and links the package would place, as absolute paths.
std::vector<std::string> deb_files(const std::string& deb)
{
    ProgramRun run = run_program(
        {"sh", "-c", "dpkg-deb --fsys-tarfile \"$0\" | tar -t", deb});
    std::vector<std::string> files;
    for (const std::string& line : lines_of(run.out))
        if (!line.empty() && line.back() != '/')
            files.push_back(line.substr(line.find('/')));
    return files;
}

std::vector<std::string> loader_cache()
{
    return lines_of(run_program({"ldconfig", "-p"}).out);
}

bool cache_names_kova2()
{
    for (const std::string& line : loader_cache())
        if (line.find("libkova2.so") != std::string::npos)
            return true;
    return false;
}

ProgramRun apt_get(const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {"env", "DEBIAN_FRONTEND=noninteractive",
                                     "apt-get", "-y", "-q"};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_program(argv);
}

// Purges the package on every way out of the test that installed it.
struct Installed {
    bool installed = false;
    ~Installed()
    {
        if (installed && dpkg_knows_kova())
            apt_get({"remove", "--purge", "kova"});
    }
};

class InstalledPackage : public testing::Test {
protected:
    TestDesktop desktop{};
    XClient x{};
    bool x_open = false;
    std::string script_path;

    void TearDown() override
    {
        if (!script_path.empty())
            unlink(script_path.c_str());
        if (x_open)
            x_client_close(&x);
        test_desktop_stop(&desktop);
    }

    ProgramRun rexx(const std::string& lines)
    {
        std::ofstream(script_path)
            << "/* the installed kova2 */\n"
            << "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
            << lines;
        return run_program({"regina", script_path});
    }
};

TEST_F(InstalledPackage, InstallsWorksAndPurgesWithoutATrace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: apt-get installs the package";
    const std::string deb = deb_path();
    ASSERT_TRUE(exists(deb)) << deb << " was not built";
    if (dpkg_knows_kova())
        GTEST_SKIP() << "a kova package is on this system: left alone";
    const std::vector<std::string> placed = deb_files(deb);
    ASSERT_FALSE(placed.empty()) << "cannot list " << deb;
    for (const std::string& file : placed)
        if (exists(file))
            GTEST_SKIP() << file << " exists: the package is not the test's to lay over it";
    ASSERT_FALSE(cache_names_kova2()) << "the loader's cache names a libkova2.so already";

    ASSERT_TRUE(test_desktop_start(&desktop, OPENBOX)) << "Xvfb with openbox did not start";
    ASSERT_TRUE(x_open = x_client_open(&x));
    xcb_window_t mail = x_window_create(&x, "Mail - Inbox");
    xcb_window_t editor = x_window_create(&x, "Editor - notes.txt");
    ASSERT_NE(mail, XCB_WINDOW_NONE);
    ASSERT_NE(editor, XCB_WINDOW_NONE);
    ASSERT_TRUE(x_activate(&x, editor));
    unsetenv("LD_LIBRARY_PATH");
    char path[] = "/tmp/kova-package-test-XXXXXX.rexx";
    int fd = mkstemps(path, 5);
    ASSERT_GE(fd, 0);
    close(fd);
    script_path = path;

    Installed guard;
    ProgramRun install = apt_get({"install", deb});
    guard.installed = true;
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;

    // What dpkg holds of it: the version of project(), the library in the
    // multiarch folder and in the loader's cache.
    ProgramRun version = run_program({"dpkg-query", "-W", "-f=${Version}", "kova"});
    EXPECT_EQ(version.out, KOVA_VERSION);
    std::vector<std::string> listed = lines_of(run_program({"dpkg", "-L", "kova"}).out);
    std::vector<std::string> files;
    for (const std::string& entry : listed)
        if (!is_directory(entry))
            files.push_back(entry);
    for (const char* file : {"/usr/bin/kova", "/usr/bin/kova-list",
                             "/usr/share/man/man1/kova.1.gz",
                             "/usr/share/man/man1/kova-list.1.gz",
                             "/usr/share/man/man3/kova2.3.gz",
                             "/usr/share/doc/kova/copyright",
                             "/usr/share/doc/kova/examples/kova2.rexx",
                             "/usr/share/applications/kova.desktop",
                             "/usr/share/applications/kova-list.desktop"})
        EXPECT_TRUE(contains(files, file)) << file << " is not in dpkg -L kova";
    EXPECT_TRUE(contains(files, LIBRARY)) << LIBRARY << " is not in dpkg -L kova";
    EXPECT_TRUE(cache_names_kova2()) << "ldconfig -p does not list libkova2.so";
    std::ifstream desktop_file("/usr/share/applications/kova.desktop");
    std::string desktop_text((std::istreambuf_iterator<char>(desktop_file)),
                             std::istreambuf_iterator<char>());
    EXPECT_TRUE(contains(lines_of(desktop_text), "Exec=/usr/bin/kova")) << desktop_text;

    // The installed programs on the test's desktop, the focus read back
    // from outside. Rows in order: each starts where the one before left.
    struct Row {
        std::vector<std::string> argv;
        int exit_code;
        std::string out;
        xcb_window_t active_after;
    };
    const std::string example = "/usr/share/doc/kova/examples/kova2.rexx";
    const Row rows[] = {
        // kova-list lists, marks what kova would take, and never switches.
        {{"/usr/bin/kova-list", "mail*"}, 0,
         "desktop: X11, EWMH window manager, DISPLAY=" + desktop.display + "\n"
         "  jumpable     pid  title\n"
         "> yes            -  Mail - Inbox\n"
         "  yes            -  Editor - notes.txt\n"
         "kova 'mail*' switches to the window marked >.\n",
         editor},
        // /r finds without moving the focus.
        {{"/usr/bin/kova", "mail*", "/r"}, 1, "", editor},
        {{"/usr/bin/kova", "news*", "/r"}, 2, "", editor},
        // A switch.
        {{"/usr/bin/kova", "MAIL", "-", "INBOX"}, 0, "", mail},
        // The installed example, loading the installed library by name.
        {{"regina", example, "editor*"}, 0,
         "Switched to the first window matching editor*\n", editor},
        {{"regina", example, "news*", "/r"}, 2,
         "No window matches news*, or kova cannot reach this desktop: kova-list 'news*' tells which\n",
         editor},
    };
    for (const Row& row : rows) {
        std::string shown;
        for (const std::string& word : row.argv)
            shown += " '" + word + "'";
        ProgramRun run = run_program(row.argv);
        EXPECT_EQ(run.exit_code, row.exit_code) << shown << "\n" << run.err;
        EXPECT_EQ(run.out, row.out) << shown;
        EXPECT_EQ(x_settled_active_window(&x), row.active_after) << shown;
    }
    ProgramRun called = rexx("say KOVA2('mail*', '/r') KOVA2('news*', '/r')\n");
    EXPECT_EQ(called.out, "READY: ERROR:\n") << called.err;
    EXPECT_EQ(x_settled_active_window(&x), editor);

    // The purge takes every file it placed, and the library out of the cache.
    ProgramRun purge = apt_get({"remove", "--purge", "kova"});
    ASSERT_EQ(purge.exit_code, 0) << purge.out << purge.err;
    EXPECT_FALSE(dpkg_knows_kova());
    for (const std::string& file : files)
        EXPECT_FALSE(exists(file)) << file << " is left after the purge";
    EXPECT_FALSE(cache_names_kova2()) << "ldconfig -p still lists libkova2.so";
}

}  // namespace
