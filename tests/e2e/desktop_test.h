// The fixture of the end-to-end tests: one Xvfb with openbox per test
// program, and for each test three windows with the Editor active.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/x_test_desktop.h"

// How the clients of the fixture's desktop reach it.
enum DesktopDisplay {
    DISPLAY_LOCAL,  // DISPLAY=:N, no authorization
    // DISPLAY=localhost:N on a server that wants a cookie, held under this
    // host's name (family Local) in $HOME/.Xauthority with XAUTHORITY
    // unset, as ssh -X sets up a forwarded display.
    DISPLAY_LOOPBACK_TCP,
};

class DesktopTest : public testing::Test {
protected:
    static inline TestDesktop desktop{};
    static inline bool started = false;
    static inline std::string authority_directory;  // also the HOME then
    static inline std::string home;

    static void SetUpTestSuite() { started = start_desktop(DISPLAY_LOCAL); }
    static void TearDownTestSuite() { stop_desktop(); }

    static bool start_desktop(DesktopDisplay display)
    {
        if (display == DISPLAY_LOCAL)
            return test_desktop_start(&desktop, OPENBOX);
        const std::string cookie = "kova-test-cookie";
        char pattern[] = "/tmp/kova-desktop-XXXXXX";
        if (!mkdtemp(pattern))
            return false;
        authority_directory = pattern;
        std::string server = authority_directory + "/server";
        std::ofstream(server, std::ios::binary)
            << x_authority_entry(X_FAMILY_WILD, "", "", cookie);
        setenv("XAUTHORITY", server.c_str(), 1);
        if (!test_desktop_start(&desktop, OPENBOX,
                                {.authority_file = server.c_str(),
                                 .listen_tcp = true}))
            return false;
        std::ofstream(authority_directory + "/.Xauthority", std::ios::binary)
            << x_authority_entry(X_FAMILY_LOCAL, x_host_name(),
                                 desktop.display.substr(1), cookie);
        const char* own_home = getenv("HOME");
        home = own_home ? own_home : "";
        setenv("HOME", authority_directory.c_str(), 1);
        unsetenv("XAUTHORITY");
        setenv("DISPLAY", ("localhost" + desktop.display).c_str(), 1);
        return true;
    }

    static void stop_desktop()
    {
        test_desktop_stop(&desktop);
        if (authority_directory.empty())
            return;
        unsetenv("XAUTHORITY");
        if (!home.empty())
            setenv("HOME", home.c_str(), 1);
        for (const char* name : {"/server", "/.Xauthority"})
            unlink((authority_directory + name).c_str());
        rmdir(authority_directory.c_str());
        authority_directory.clear();
    }

    // The windows of other programs: to the X server, x's client is a
    // process that is gone (x_client_open_elsewhere). own's are this
    // process's, an ancestor of every kova the test runs, as a terminal
    // is of the kova started in it.
    XClient x{};
    XClient own{};
    xcb_window_t mail_inbox = XCB_WINDOW_NONE;
    xcb_window_t mail_drafts = XCB_WINDOW_NONE;
    xcb_window_t editor = XCB_WINDOW_NONE;
    std::vector<xcb_window_t> made;

    void SetUp() override
    {
        ASSERT_TRUE(started) << "Xvfb with openbox did not start";
        ASSERT_TRUE(x_client_open_elsewhere(&x));
        ASSERT_TRUE(x_switch_desktop(&x, 0));
        mail_inbox = make("Mail - Inbox");
        mail_drafts = make("Mail - Drafts");
        editor = make("Editor - notes.txt");
        ASSERT_TRUE(x_activate(&x, editor));
    }

    void TearDown() override
    {
        for (xcb_window_t window : made)
            x_window_destroy(&x, window);
        x_client_close(&x);
        if (own.connection)
            x_client_close(&own);
    }

    xcb_window_t make(const std::string& title, WindowTraits traits = {})
    {
        xcb_window_t window = x_window_create(&x, title, traits);
        EXPECT_NE(window, XCB_WINDOW_NONE) << title;
        made.push_back(window);
        return window;
    }

    // A window of this process's own client, gone with TearDown.
    xcb_window_t make_own(const std::string& title, WindowTraits traits = {})
    {
        if (!own.connection) {
            EXPECT_TRUE(x_client_open(&own));
        }
        xcb_window_t window = x_window_create(&own, title, traits);
        EXPECT_NE(window, XCB_WINDOW_NONE) << title;
        return window;
    }
};
