// The Debian packages as a user meets them: apt-get installs them over the
// one package that kova 1.0.0 was, with no file in conflict and none of the
// old package's left behind; the installed kova, kova-list and KOVA2
// (through regina, with no LD_LIBRARY_PATH) work on a private Xvfb with
// openbox; and a purge leaves nothing of them. Runs only as root, and never
// over a kova that is on the system already.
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

const char* const PACKAGES[] = {"kova", "kova-rexx", "gnome-shell-extension-kova"};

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

std::string first_line(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// dpkg's state of the package ("installed", "config-files", ...); "" for
// one it has never known.
std::string dpkg_status(const std::string& package)
{
    ProgramRun run =
        run_program({"dpkg-query", "-W", "-f=${db:Status-Status}", package});
    return run.exit_code == 0 ? run.out : "";
}

// Whether dpkg knows the package in any state but forgotten.
bool dpkg_knows(const std::string& package)
{
    std::string status = dpkg_status(package);
    return !status.empty() && status != "not-installed";
}

bool installed(const std::string& package)
{
    return dpkg_status(package) == "installed";
}

std::string deb_path(const std::string& package)
{
    std::string version = first_line(
        run_program({"dpkg-parsechangelog", "-l", KOVA_SOURCE_DIR "/debian/changelog",
                     "-S", "Version"})
            .out);
    std::string arch = package == "gnome-shell-extension-kova"
        ? "all"
        : first_line(run_program({"dpkg", "--print-architecture"}).out);
    return std::string(KOVA_PACKAGE_TREE) + "/" + package + "_" + version + "_" + arch + ".deb";
}

// The files (not folders) that dpkg says the package placed.
std::vector<std::string> dpkg_files(const std::string& package)
{
    std::vector<std::string> files;
    for (const std::string& entry : lines_of(run_program({"dpkg", "-L", package}).out))
        if (!entry.empty() && entry[0] == '/' && !is_directory(entry))
            files.push_back(entry);
    return files;
}

// kova 1.0.0 as it was packaged: one package of every file, here with the
// same names and empty contents, which is all a file conflict turns on.
// Its files' absolute paths; "" in deb when it cannot be made.
std::vector<std::string> old_package(const std::string& folder, std::string* deb)
{
    std::string multiarch = KOVA_LIBRARY_ARCHITECTURE;
    std::string arch = first_line(run_program({"dpkg", "--print-architecture"}).out);
    std::vector<std::string> files;
    std::ifstream list(KOVA_OLD_PACKAGE_FILES);
    std::string root = folder + "/root";
    run_program({"mkdir", "-p", root + "/DEBIAN"});
    for (std::string line; std::getline(list, line);) {
        size_t at = line.find("@MULTIARCH@");
        if (at != std::string::npos)
            line.replace(at, 11, multiarch);
        std::string path = line.substr(1);  // "./usr/..." as "/usr/..."
        if (path.back() == '/') {
            run_program({"mkdir", "-p", root + path});
        } else {
            std::ofstream(root + path).flush();
            files.push_back(path);
        }
    }
    std::ofstream(root + "/DEBIAN/control")
        << "Package: kova\nVersion: 1.0.0\nArchitecture: " << arch
        << "\nMaintainer: kova maintainers <maintainers@users.noreply.c-seed-f80cd86f.example>\n"
           "Description: kova 1.0.0's files, for the upgrade test\n";
    *deb = folder + "/kova_1.0.0_" + arch + ".deb";
    ProgramRun built = run_program({"dpkg-deb", "--root-owner-group", "--build", root, *deb});
    if (built.exit_code != 0)
        deb->clear();
    return files;
}

ProgramRun apt_get(const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {"env", "DEBIAN_FRONTEND=noninteractive",
                                     "apt-get", "-y", "-q"};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_program(argv);
}

// Purges the packages on every way out of the test that installed them.
struct Installed {
    bool installed = false;
    ~Installed()
    {
        if (!installed)
            return;
        std::vector<std::string> words = {"remove", "--purge"};
        for (const char* package : PACKAGES)
            if (dpkg_knows(package))
                words.push_back(package);
        if (words.size() > 2)
            apt_get(words);
    }
};

class InstalledPackages : public testing::Test {
protected:
    TestDesktop desktop{};
    XClient x{};
    bool x_open = false;
    std::string script_path;
    std::string folder;

    void TearDown() override
    {
        if (!script_path.empty())
            unlink(script_path.c_str());
        if (!folder.empty())
            run_program({"rm", "-rf", folder});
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

TEST_F(InstalledPackages, InstallOverOneZeroZeroWorkAndPurgeWithoutATrace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: apt-get installs the packages";
    for (const char* package : PACKAGES)
        if (dpkg_knows(package))
            GTEST_SKIP() << "a package " << package << " is on this system: left alone";
    // The extension's package needs GNOME Shell, installed or not here.
    std::vector<std::string> debs = {deb_path("kova"), deb_path("kova-rexx")};
    if (installed("gnome-shell"))
        debs.push_back(deb_path("gnome-shell-extension-kova"));
    for (const std::string& deb : debs)
        ASSERT_TRUE(exists(deb)) << deb << " was not built";

    char made[] = "/tmp/kova-package-test-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    folder = made;
    std::string old_deb;
    const std::vector<std::string> old_files = old_package(folder, &old_deb);
    ASSERT_FALSE(old_deb.empty()) << "kova 1.0.0's package could not be made";
    for (const std::string& file : old_files)
        if (exists(file))
            GTEST_SKIP() << file << " exists: the packages are not the test's to lay over it";

    ASSERT_TRUE(test_desktop_start(&desktop, OPENBOX)) << "Xvfb with openbox did not start";
    ASSERT_TRUE(x_open = x_client_open(&x));
    xcb_window_t mail = x_window_create(&x, "Mail - Inbox");
    xcb_window_t editor = x_window_create(&x, "Editor - notes.txt");
    ASSERT_NE(mail, XCB_WINDOW_NONE);
    ASSERT_NE(editor, XCB_WINDOW_NONE);
    ASSERT_TRUE(x_activate(&x, editor));
    unsetenv("LD_LIBRARY_PATH");
    script_path = folder + "/installed.rexx";

    // kova 1.0.0 first, then the packages over it: dpkg refuses a file
    // that two packages claim unless the new one replaces the old.
    Installed guard;
    guard.installed = true;
    ProgramRun old_install = run_program({"dpkg", "-i", old_deb});
    ASSERT_EQ(old_install.exit_code, 0) << old_install.out << old_install.err;
    std::vector<std::string> words = {"install"};
    words.insert(words.end(), debs.begin(), debs.end());
    ProgramRun install = apt_get(words);
    ASSERT_EQ(install.exit_code, 0) << install.out << install.err;
    EXPECT_EQ(install.err.find("trying to overwrite"), std::string::npos) << install.err;

    std::vector<std::string> files;
    for (const char* package : PACKAGES)
        if (installed(package))
            for (const std::string& file : dpkg_files(package))
                files.push_back(file);
    // Of kova 1.0.0, only what the packages hold again is left.
    for (const std::string& file : old_files)
        EXPECT_TRUE(!exists(file) || contains(files, file))
            << file << " of kova 1.0.0 is left, in no package";

    const std::string library = "/usr/lib/" KOVA_LIBRARY_ARCHITECTURE "/libkova2.so";
    const std::string example = "/usr/share/doc/kova-rexx/examples/kova2.rexx";
    const std::vector<std::string> kova_files = dpkg_files("kova");
    const std::vector<std::string> rexx_files = dpkg_files("kova-rexx");
    for (const char* file : {"/usr/bin/kova", "/usr/bin/kova-list",
                             "/usr/share/man/man1/kova.1.gz",
                             "/usr/share/man/man1/kova-list.1.gz",
                             "/usr/share/doc/kova/copyright",
                             "/usr/share/applications/kova.desktop",
                             "/usr/share/applications/kova-list.desktop",
                             "/usr/share/bash-completion/completions/kova"})
        EXPECT_TRUE(contains(kova_files, file)) << file << " is not in dpkg -L kova";
    for (const std::string& file : {library, example, std::string("/usr/share/man/man3/kova2.3.gz")})
        EXPECT_TRUE(contains(rexx_files, file)) << file << " is not in dpkg -L kova-rexx";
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
    const Row rows[] = {
        // kova-list lists, marks what kova would take, and never switches.
        {{"/usr/bin/kova-list", "mail*"}, 0,
         "desktop: X11, EWMH window manager, DISPLAY=" + desktop.display + "\n"
         "  jumpable visible     pid  title\n"
         "> yes      yes           -  Mail - Inbox\n"
         "  yes      yes           -  Editor - notes.txt\n"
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
        {{"regina", example, "mail*", "/r"}, 1, "A window matches mail*\n", editor},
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

    // The purge takes every file the packages placed, and kova 1.0.0's.
    words = {"remove", "--purge"};
    for (const char* package : PACKAGES)
        if (dpkg_knows(package))
            words.push_back(package);
    ProgramRun purge = apt_get(words);
    ASSERT_EQ(purge.exit_code, 0) << purge.out << purge.err;
    for (const char* package : PACKAGES)
        EXPECT_FALSE(dpkg_knows(package)) << package << " is still known to dpkg";
    for (const std::string& file : files)
        EXPECT_FALSE(exists(file)) << file << " is left after the purge";
    for (const std::string& file : old_files)
        EXPECT_FALSE(exists(file)) << file << " of kova 1.0.0 is left after the purge";
}

}  // namespace
