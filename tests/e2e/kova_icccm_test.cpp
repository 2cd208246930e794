// kova on desktops without an EWMH window manager: Xvfb alone, where kova
// sets the input focus itself, and twm, which reparents its clients into
// frames and marks them with WM_STATE. The Window List is then the root's
// viewable, not override-redirect windows with a title, bottom to top, and
// a switch shows in GetInputFocus read by a client of the test's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/jump_rule.h"
#include "tests/support/kova_list_output.h"
#include "tests/support/run_program.h"
#include "tests/support/x_test_desktop.h"

const char* const NO_WINDOW_MANAGER[] = {KOVA_TEST_X_PATH, "ready", nullptr};

// The desktops, named outside any namespace for the test names ctest shows.
struct BareX {
    static constexpr const char* const* WINDOW_MANAGER = NO_WINDOW_MANAGER;
    static constexpr DesktopReady READY = READY_MARKED;
    static constexpr bool MANAGED = false;
    static constexpr const char* ROUTE = "X11, no window manager";  // as kova-list names it
};

struct Twm {
    static constexpr const char* const* WINDOW_MANAGER = TWM;
    static constexpr DesktopReady READY = READY_MANAGING;
    static constexpr bool MANAGED = true;
    static constexpr const char* ROUTE = "X11, window manager without EWMH";
};

namespace {

ProgramRun kova(std::vector<std::string> words)
{
    words.insert(words.begin(), KOVA_PATH);
    return run_program(words);
}

// One desktop per window manager: each type is a suite of its own.
template <class Desktop>
class IcccmDesktop : public testing::Test {
protected:
    static inline TestDesktop desktop{};
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = test_desktop_start(&desktop, Desktop::WINDOW_MANAGER,
                                     {.ready = Desktop::READY});
    }
    static void TearDownTestSuite() { test_desktop_stop(&desktop); }

    XClient x{};
    xcb_window_t mail_inbox = XCB_WINDOW_NONE;
    xcb_window_t mail_drafts = XCB_WINDOW_NONE;
    xcb_window_t editor = XCB_WINDOW_NONE;
    std::vector<xcb_window_t> made;

    void SetUp() override
    {
        ASSERT_TRUE(started) << "the desktop did not start";
        ASSERT_TRUE(x_client_open(&x));
        // twm gives the focus to the window under the pointer: keep the
        // pointer in a corner no window reaches.
        xcb_warp_pointer(x.connection, XCB_WINDOW_NONE, x.root, 0, 0, 0, 0,
                         799, 599);
        mail_inbox = make("Mail - Inbox");
        mail_drafts = make("Mail - Drafts");
        editor = make("Editor - notes.txt");
        make("Hidden - unmapped", {.unmapped = true});
        make("Popup - menu", {.override_redirect = true});
        ASSERT_TRUE(x_set_input_focus(&x, editor));
    }

    void TearDown() override
    {
        for (xcb_window_t window : made)
            xcb_destroy_window(x.connection, window);
        x_client_close(&x);
    }

    xcb_window_t make(const std::string& title, ToplevelTraits traits = {})
    {
        traits.managed = Desktop::MANAGED && !traits.unmapped &&
            !traits.override_redirect;
        xcb_window_t window = x_toplevel_create(&x, title, traits);
        EXPECT_NE(window, XCB_WINDOW_NONE) << title;
        // twm keeps its clients inside frames; nothing else moves a window.
        if (window != XCB_WINDOW_NONE) {
            EXPECT_EQ(x_parent(&x, window) != x.root, traits.managed) << title;
        }
        made.push_back(window);
        return window;
    }
};

using Desktops = testing::Types<BareX, Twm>;
TYPED_TEST_SUITE(IcccmDesktop, Desktops);

// A window of each EWMH type: without an EWMH window manager the types
// still say what each window is, and the rule which are jumpable.
TYPED_TEST(IcccmDesktop, EachWindowTypeIsJumpableByTheRule)
{
    std::vector<RuleWindow> windows;
    for (const EwmhType& type : EWMH_TYPES) {
        std::string title = std::string("Kind ") + type.name;
        this->make(title, {.window_type = this->x.ewmh.*type.atom});
        windows.push_back({title, rule_jumpable(type.what, false)});
    }
    EXPECT_EQ(rule_disagreements(KOVA_PATH, KOVA_LIST_PATH, windows), "");
}

// Fresh windows are stacked as they were made: the Inbox lowest.
TYPED_TEST(IcccmDesktop, FirstMatchIsTheLowestWindow)
{
    EXPECT_EQ(kova({"mail*"}).exit_code, 0);
    EXPECT_EQ(x_input_focus(&this->x), this->mail_inbox);
}

TYPED_TEST(IcccmDesktop, SwitchCheckAndUnlistedWindows)
{
    const xcb_window_t unchanged = this->editor;
    struct {
        const char* pattern;
        const char* option;
        int expected;
        xcb_window_t focus;
    } rows[] = {
        // a switch moves the input focus
        {"*drafts", nullptr, 0, this->mail_drafts},
        {"MAIL - INBOX", nullptr, 0, this->mail_inbox},
        // a check leaves it
        {"mail*", "/r", 1, unchanged},
        {"*notes.txt", "/r", 1, unchanged},
        // no match
        {"news*", nullptr, 2, unchanged},
        {"news*", "/r", 2, unchanged},
        // an unmapped window and an override-redirect one are not listed
        {"hidden*", nullptr, 2, unchanged},
        {"hidden*", "/r", 2, unchanged},
        {"popup*", nullptr, 2, unchanged},
        {"popup*", "/r", 2, unchanged},
    };
    for (const auto& row : rows) {
        std::string shown = std::string(row.pattern) + " " +
            (row.option ? row.option : "");
        ASSERT_TRUE(x_set_input_focus(&this->x, this->editor)) << shown;
        std::vector<std::string> words = {row.pattern};
        if (row.option)
            words.push_back(row.option);
        EXPECT_EQ(kova(words).exit_code, row.expected) << shown;
        EXPECT_EQ(x_input_focus(&this->x), row.focus) << shown;
    }
}

// kova-list names the kind of list and marks the window that kova, given
// the same words, then gives the input focus; it lists neither the
// unmapped nor the override-redirect window.
TYPED_TEST(IcccmDesktop, KovaListMarksTheWindowKovaFocuses)
{
    struct {
        const char* pattern;
        xcb_window_t focus;  // XCB_WINDOW_NONE: none marked, kova answers 2
    } rows[] = {
        {"mail*", this->mail_inbox},
        {"*drafts", this->mail_drafts},
        {"hidden*", XCB_WINDOW_NONE},
        {"popup*", XCB_WINDOW_NONE},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(x_set_input_focus(&this->x, this->editor)) << row.pattern;
        ProgramRun listed = run_program({KOVA_LIST_PATH, row.pattern});
        KovaListOutput output;
        EXPECT_EQ(listed.exit_code, 0) << row.pattern;
        ASSERT_TRUE(kova_list_read(listed.out, &output)) << row.pattern << ": " << listed.out;
        EXPECT_EQ(output.route.rfind(TypeParam::ROUTE, 0), 0u) << output.route;
        EXPECT_EQ(output.entries.size(), 3u) << listed.out;
        std::string marked = kova_list_marked(output);
        int exit_code = kova({row.pattern}).exit_code;
        if (row.focus == XCB_WINDOW_NONE) {
            EXPECT_EQ(marked, "") << row.pattern;
            EXPECT_EQ(exit_code, 2) << row.pattern;
            EXPECT_EQ(x_input_focus(&this->x), this->editor) << row.pattern;
        } else {
            EXPECT_EQ(marked, x_window_title(&this->x, row.focus)) << row.pattern;
            EXPECT_EQ(exit_code, 0) << row.pattern;
            EXPECT_EQ(x_input_focus(&this->x), row.focus) << row.pattern << ": marked " << marked;
        }
    }
}

// The test plays a minimal EWMH window manager on Xvfb alone: a check
// window naming itself, named from the root too, and a _NET_CLIENT_LIST
// whose first entry is a window already destroyed, as a list read between
// a client's exit and the window manager's update is. Its live entry is
// unmapped, as a minimized client may be, so only that list offers it.
class PlayedWindowManager : public testing::Test {
protected:
    static inline TestDesktop desktop{};
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = test_desktop_start(&desktop, NO_WINDOW_MANAGER);
    }
    static void TearDownTestSuite() { test_desktop_stop(&desktop); }

    XClient x{};
    xcb_window_t check = XCB_WINDOW_NONE;
    xcb_window_t probe = XCB_WINDOW_NONE;

    void SetUp() override
    {
        ASSERT_TRUE(started) << "Xvfb did not start";
        ASSERT_TRUE(x_client_open(&x));
        check = x_toplevel_create(&x, "Check", {.unmapped = true});
        xcb_ewmh_set_supporting_wm_check(&x.ewmh, check, check);
        xcb_ewmh_set_supporting_wm_check(&x.ewmh, x.root, check);
        xcb_window_t gone = x_toplevel_create(&x, "Gone");
        xcb_destroy_window(x.connection, gone);
        probe = x_toplevel_create(&x, "Probe", {.unmapped = true});
        ASSERT_NE(probe, XCB_WINDOW_NONE);
        xcb_window_t list[] = {gone, probe};
        xcb_ewmh_set_client_list(&x.ewmh, x.screen, 2, list);
        x_round_trip(&x);
    }

    void TearDown() override
    {
        xcb_delete_property(x.connection, x.root, x.ewmh._NET_CLIENT_LIST);
        xcb_delete_property(x.connection, x.root, x.ewmh._NET_SUPPORTING_WM_CHECK);
        xcb_destroy_window(x.connection, probe);
        xcb_destroy_window(x.connection, check);
        x_client_close(&x);
    }
};

TEST_F(PlayedWindowManager, ADestroyedWindowInTheClientListIsSkipped)
{
    struct {
        const char* pattern;
        int expected;
    } rows[] = {{"probe", 1}, {"gone", 2}, {"news*", 2}};
    for (const auto& row : rows)
        EXPECT_EQ(kova({row.pattern, "/r"}).exit_code, row.expected) << row.pattern;
}

// kova reads the list in parts that grow, and stops at its match: destroyed
// windows that fill whole parts, before, between and after the live ones,
// are skipped and the reading goes on, so that the live window after them
// is found, and kova-list, which reads the whole list, lists both.
TEST_F(PlayedWindowManager, DestroyedWindowsAcrossTheReadsPartsAreSkipped)
{
    xcb_window_t late = x_toplevel_create(&x, "Late", {.unmapped = true});
    ASSERT_NE(late, XCB_WINDOW_NONE);
    std::vector<xcb_window_t> list;
    auto add_gone = [&](int count) {
        for (int i = 0; i < count; i++) {
            xcb_window_t gone = x_toplevel_create(&x, "Gone");
            xcb_destroy_window(x.connection, gone);
            list.push_back(gone);
        }
    };
    add_gone(5);
    list.push_back(probe);
    add_gone(11);
    list.push_back(late);
    add_gone(3);
    xcb_ewmh_set_client_list(&x.ewmh, x.screen, uint32_t(list.size()), list.data());
    x_round_trip(&x);
    struct {
        const char* pattern;
        int expected;
    } rows[] = {{"probe", 1}, {"late", 1}, {"gone", 2}, {"news*", 2}};
    for (const auto& row : rows)
        EXPECT_EQ(kova({row.pattern, "/r"}).exit_code, row.expected) << row.pattern;
    ProgramRun listed = run_program({KOVA_LIST_PATH});
    EXPECT_EQ(listed.exit_code, 0);
    EXPECT_NE(listed.out.find("Probe"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Late"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("Gone"), std::string::npos) << listed.out;
    xcb_destroy_window(x.connection, late);
}

// A window manager that went away may leave its check window named on the
// root; once that window no longer names itself, its client list is stale
// and the desktop is read as one without a window manager.
TEST_F(PlayedWindowManager, AStaleCheckWindowIsPassedOver)
{
    xcb_destroy_window(x.connection, check);
    check = XCB_WINDOW_NONE;
    xcb_window_t shown = x_toplevel_create(&x, "Shown - mapped");
    ASSERT_NE(shown, XCB_WINDOW_NONE);
    x_round_trip(&x);
    struct {
        const char* pattern;
        int expected;
    } rows[] = {{"shown*", 1}, {"probe", 2}};
    for (const auto& row : rows)
        EXPECT_EQ(kova({row.pattern, "/r"}).exit_code, row.expected) << row.pattern;
    EXPECT_EQ(kova({"shown*"}).exit_code, 0);
    EXPECT_EQ(x_input_focus(&x), shown);
    xcb_destroy_window(x.connection, shown);
}

}  // namespace
