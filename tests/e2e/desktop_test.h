// The fixture of the end-to-end tests: one Xvfb with openbox per test
// program, and for each test three windows with the Editor active.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/x_test_desktop.h"

class DesktopTest : public testing::Test {
protected:
    static inline TestDesktop desktop{};
    static inline bool started = false;

    static void SetUpTestSuite() { started = test_desktop_start(&desktop, OPENBOX); }
    static void TearDownTestSuite() { test_desktop_stop(&desktop); }

    XClient x{};
    xcb_window_t mail_inbox = XCB_WINDOW_NONE;
    xcb_window_t mail_drafts = XCB_WINDOW_NONE;
    xcb_window_t editor = XCB_WINDOW_NONE;
    std::vector<xcb_window_t> made;

    void SetUp() override
    {
        ASSERT_TRUE(started) << "Xvfb with openbox did not start";
        ASSERT_TRUE(x_client_open(&x));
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
    }

    xcb_window_t make(const std::string& title, WindowTraits traits = {})
    {
        xcb_window_t window = x_window_create(&x, title, traits);
        EXPECT_NE(window, XCB_WINDOW_NONE) << title;
        made.push_back(window);
        return window;
    }
};
