// kova on an X server that admits only clients with a cookie, the way real
// desktops run. kova reads the authority file itself, so these runs show
// that it finds the right entry and that a wrong one keeps it out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/x_test_desktop.h"

namespace {

const std::string COOKIE = "0123456789abcdef";

std::string counted(const std::string& text)
{
    return std::string(1, char(text.size() >> 8)) + char(text.size() & 0xFF) + text;
}

std::string entry(uint16_t family, const std::string& address,
                  const std::string& number, const std::string& cookie)
{
    return std::string(1, char(family >> 8)) + char(family & 0xFF) +
        counted(address) + counted(number) + counted("MIT-MAGIC-COOKIE-1") +
        counted(cookie);
}

std::string host_name()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

class X11Authority : public testing::Test {
protected:
    std::string directory;
    TestDesktop desktop{};
    XClient x{};

    std::string write_authority(const std::string& name, const std::string& bytes)
    {
        std::string path = directory + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // A desktop with no window manager: the test writes _NET_CLIENT_LIST
    // itself, which is all kova reads before it switches.
    void SetUp() override
    {
        char pattern[] = "/tmp/kova-auth-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        std::string server_file =
            write_authority("server", entry(65535, "", "", COOKIE));
        setenv("XAUTHORITY", server_file.c_str(), 1);
        const char* const no_window_manager[] = {KOVA_TEST_X_PATH, "ready", nullptr};
        ASSERT_TRUE(test_desktop_start(&desktop, no_window_manager,
                                       {.authority_file = server_file.c_str()}));
        ASSERT_TRUE(x_client_open(&x));
        xcb_window_t window = xcb_generate_id(x.connection);
        xcb_create_window(x.connection, XCB_COPY_FROM_PARENT, window, x.root, 0,
                          0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_ewmh_set_wm_name(&x.ewmh, window, 5, "Probe");
        xcb_ewmh_set_client_list(&x.ewmh, x.screen, 1, &window);
        free(xcb_get_input_focus_reply(x.connection,
                                       xcb_get_input_focus(x.connection), nullptr));
    }

    void TearDown() override
    {
        x_client_close(&x);
        test_desktop_stop(&desktop);
        unsetenv("XAUTHORITY");
        for (const char* name : {"server", "client"})
            unlink((directory + "/" + name).c_str());
        rmdir(directory.c_str());
    }

    int kova_with(const std::string& authority)
    {
        std::string path = write_authority("client", authority);
        return run_program({"env", "XAUTHORITY=" + path, KOVA_PATH, "probe", "/r"})
            .exit_code;
    }
};

TEST_F(X11Authority, TheRightEntryGetsIn)
{
    std::string number = desktop.display.substr(1);
    std::string here = host_name();
    EXPECT_EQ(kova_with(entry(65535, "", "", COOKIE)), 1) << "wild";
    EXPECT_EQ(kova_with(entry(256, here, number, COOKIE)), 1) << "this host";
    EXPECT_EQ(kova_with(entry(256, here, "", COOKIE)), 1) << "any display";
    EXPECT_EQ(kova_with(entry(256, "elsewhere", number, "wrong cookie 16b") +
                        entry(256, here, number + "9", "wrong cookie 16b") +
                        entry(256, here, number, COOKIE)),
              1)
        << "entries for other hosts and displays are passed over";
}

TEST_F(X11Authority, AWrongOrMissingCookieKeepsKovaOut)
{
    std::string number = desktop.display.substr(1);
    EXPECT_EQ(kova_with(entry(65535, "", "", "fedcba9876543210")), 2);
    EXPECT_EQ(kova_with(entry(256, "elsewhere", number, COOKIE)), 2);
    EXPECT_EQ(kova_with(""), 2);
    EXPECT_EQ(kova_with(entry(65535, "", "", COOKIE).substr(0, 20)), 2);
}

}  // namespace
