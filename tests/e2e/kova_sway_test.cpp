// kova on a headless sway, through each of its Wayland backends on the same
// sway: the sway IPC one (SWAYSOCK set, or only an I3SOCK that is sway's)
// and the wlroots foreign-toplevel one (neither set). DISPLAY is never set
// for kova, so the X11 backend is out of the picture. What kova did is read
// back from outside through sway's IPC: the focused view and workspace,
// and the scratchpad.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/loaded_modules.h"
#include "tests/support/run_program.h"
#include "tests/support/sway_ipc.h"
#include "tests/support/sway_test_desktop.h"

// The backends by the variables that choose them, named outside any
// namespace for the test names ctest shows.
enum Backend {
    SWAY_IPC,            // SWAYSOCK
    SWAY_IPC_BY_I3SOCK,  // I3SOCK alone, naming sway's socket
    FOREIGN_TOPLEVEL,    // neither
};

namespace {

constexpr int WAIT_MS = 5000;
constexpr int START_MS = 20000;  // Xwayland starts on its first client

// The fixture's windows, in the order they are made.
enum Target { INBOX, DRAFTS, EDITOR, AWAY, HIDDEN, CAFE, TARGETS };

// title                                     made by
const char* const TITLES[TARGETS] = {
    "Mail - Inbox",                          // kova-test-wl
    "Mail - Drafts",                         // kova-test-wl
    "Editor - notes.txt",                    // kova-test-wl
    "Away - far",                            // kova-test-wl, on workspace 2
    "Hidden - scratch",                      // kova-test-wl, in the scratchpad
    "Caf\xe9 - X",                           // kova-test-x: WM_NAME, Latin-1
};

const char HOME_WORKSPACE[] = "1";
const char AWAY_WORKSPACE[] = "2";
// The state each test starts from, as the failure messages name it.
const char RESET_STATE[] =
    "the Editor focused on workspace 1, Away on 2 and Hidden in the scratchpad";

// A title for a failure message: bytes that are not ASCII as \xNN.
std::string shown(Target target)
{
    std::string text;
    for (const char* c = TITLES[target]; *c; c++) {
        char escaped[8];
        snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(uint8_t(*c)));
        text += uint8_t(*c) < 0x80 ? std::string(1, *c) : escaped;
    }
    return text;
}

std::string backend_name(const testing::TestParamInfo<Backend>& info)
{
    const char* const names[] = {"SwayIpc", "SwayIpcByI3sock", "ForeignToplevel"};
    return names[info.param];
}

std::string at(int64_t id)
{
    return "[con_id=" + std::to_string(id) + "] ";
}

class SwayKova : public testing::TestWithParam<Backend> {
protected:
    static inline SwayDesktop desktop{};
    static inline SessionProgram wayland_windows{};
    static inline SessionProgram x_windows{};
    static inline int64_t ids[TARGETS] = {};
    static inline bool started = false;
    static inline std::string not_started;  // why not, for each test's failure

    static void SetUpTestSuite()
    {
        started = sway_desktop_start(&desktop);
        if (!started)
            not_started = "sway did not start (its log is on stderr)";
        started = started && make_windows();
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&x_windows);
        session_program_stop(&wayland_windows);
        sway_desktop_stop(&desktop);
    }

    // Each step of the set-up names itself first, for the message when it
    // fails.
    static bool step(const std::string& what)
    {
        not_started = what;
        return true;
    }

    // The windows, each listed by sway before the next program starts, so
    // that their con ids follow the order they were made in.
    static bool make_windows()
    {
        // The session's user runs copies: the build tree may be out of its
        // reach.
        std::vector<std::string> wayland = {
            wayland_desktop_program(desktop, KOVA_TEST_WL_PATH), "kova-test"};
        for (int target = INBOX; target <= HIDDEN; target++)
            wayland.push_back(TITLES[target]);
        SwayIpc ipc{-1, -1};
        bool made = step("no IPC connection to sway") &&
            sway_ipc_open(&ipc, desktop.swaysock, WAIT_MS) &&
            step("kova-test-wl did not start") &&
            session_program_start(&wayland_windows, wayland,
                                  wayland_session_variables(desktop)) &&
            step("kova-test-wl did not say ready") &&
            session_program_await(&wayland_windows, "ready", WAIT_MS) &&
            step("sway did not list the Wayland windows") &&
            listed(&ipc, INBOX, HIDDEN) &&
            x_window_shown(&ipc);
        // The tree's order is not the order of making: the Inbox goes
        // after the Drafts, so that the first match in the tree differs.
        made = made && step("sway refused to place the windows") &&
            sway_command(&ipc, at(ids[INBOX]) + "move right") &&
            sway_command(&ipc, at(ids[AWAY]) + "move to workspace " + AWAY_WORKSPACE) &&
            sway_command(&ipc, at(ids[HIDDEN]) + "move scratchpad");
        std::vector<SwayView> views;
        made = made && step("no tree from sway") && sway_views(&ipc, &views);
        size_t inbox = 0, drafts = 0;
        for (size_t i = 0; i < views.size(); i++) {
            inbox = views[i].id == ids[INBOX] ? i : inbox;
            drafts = views[i].id == ids[DRAFTS] ? i : drafts;
        }
        sway_ipc_close(&ipc);
        made = made && step("the Inbox is not after the Drafts in the tree") &&
            drafts < inbox;
        if (!made)
            fprintf(stderr, "the windows were not made and placed: %s\n",
                    not_started.c_str());
        return made;
    }

    // The Latin-1 X window, its id noted.
    static bool x_window_shown(SwayIpc* ipc)
    {
        std::string why;
        bool made = sway_x_window_start(desktop, ipc,
                                        wayland_desktop_program(desktop, KOVA_TEST_X_PATH),
                                        TITLES[CAFE], &x_windows, &ids[CAFE], &why);
        if (!made)
            step(why);
        return made;
    }

    // Waits until sway lists the views first..last and notes their ids.
    static bool listed(SwayIpc* ipc, int first, int last, int timeout_ms = START_MS)
    {
        std::string what = "the views";
        for (int target = first; target <= last; target++)
            what += " \"" + shown(Target(target)) + "\"";
        return sway_wait(ipc, timeout_ms, what, [&] {
            std::vector<SwayView> views;
            sway_views(ipc, &views);
            for (int target = first; target <= last; target++) {
                ids[target] = 0;
                for (const SwayView& view : views)
                    if (view.name == TITLES[target])
                        ids[target] = view.id;
                if (ids[target] == 0)
                    return false;
            }
            return true;
        });
    }

    SwayIpc ipc{-1, -1};
    std::string script_path;

    // kova's environment for the backend; DISPLAY never.
    void SetUp() override
    {
        ASSERT_TRUE(started) << "sway with the test's windows did not start: "
                             << not_started;
        ASSERT_TRUE(sway_ipc_open(&ipc, desktop.swaysock, WAIT_MS))
            << "no IPC connection to sway within " << WAIT_MS << " ms";
        for (const char* name :
             {"DISPLAY", "WINDOWID", "SWAYSOCK", "I3SOCK", "XDG_CURRENT_DESKTOP"})
            unsetenv(name);
        setenv("XDG_RUNTIME_DIR", desktop.runtime_dir.c_str(), 1);
        setenv("WAYLAND_DISPLAY", desktop.wayland_display.c_str(), 1);
        if (GetParam() == SWAY_IPC)
            setenv("SWAYSOCK", desktop.swaysock.c_str(), 1);
        if (GetParam() == SWAY_IPC_BY_I3SOCK)
            setenv("I3SOCK", desktop.swaysock.c_str(), 1);
        setenv("LD_LIBRARY_PATH", KOVA2_DIR, 1);
        char path[] = "/tmp/kova2-sway-XXXXXX.rexx";
        int fd = mkstemps(path, 5);
        ASSERT_GE(fd, 0);
        close(fd);
        script_path = path;
        ASSERT_TRUE(reset()) << "no " << RESET_STATE << " within " << WAIT_MS << " ms";
    }

    void TearDown() override
    {
        if (!script_path.empty())
            unlink(script_path.c_str());
        sway_ipc_close(&ipc);
    }

    // The state every row starts from: the Editor focused on workspace 1,
    // Away alone on workspace 2, Hidden in the scratchpad.
    bool reset()
    {
        if (!sway_in_scratchpad(&ipc, ids[HIDDEN]) &&
            !sway_command(&ipc, at(ids[HIDDEN]) + "move scratchpad"))
            return false;
        if (!sway_command(&ipc, at(ids[EDITOR]) + "focus"))
            return false;
        return sway_wait(&ipc, WAIT_MS, RESET_STATE, [&] {
            return sway_focused_view(&ipc) == ids[EDITOR] &&
                sway_focused_workspace(&ipc) == HOME_WORKSPACE &&
                sway_in_scratchpad(&ipc, ids[HIDDEN]) &&
                sway_workspace_of(&ipc, ids[AWAY]) == AWAY_WORKSPACE;
        });
    }

    // KOVA2 through the real regina, its answer as kova's exit code.
    int kova2(const std::vector<std::string>& arguments)
    {
        std::string call = "KOVA2(";
        for (size_t i = 0; i < arguments.size(); i++)
            call += (i ? ", '" : "'") + arguments[i] + "'";
        std::ofstream(script_path) << "/* kova2 test */\n"
                                   << "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
                                   << "say " << call << ")\n";
        ProgramRun run = run_program({"regina", script_path});
        const char* const answers[] = {"FOCUS:\n", "READY:\n", "ERROR:\n"};
        for (int code = 0; code < 3; code++)
            if (run.out == answers[code])
                return code;
        return -1;
    }
};

enum Via { KOVA, KOVA2 };

// Both backends give the same outcome for every row: sway answers a
// foreign-toplevel activation as it does an IPC focus, switching to the
// window's workspace and showing a window of the scratchpad.
struct Row {
    const char* what;
    Via via;
    std::vector<std::string> words;
    int exit_code;
    Target focus;  // the focused view afterwards; EDITOR: unchanged
};

const Row ROWS[] = {
    // the first match in the order the windows were made, not the tree's
    {"two match: the older wins", KOVA, {"mail*"}, 0, INBOX},
    {"in either case", KOVA, {"MAIL", "-", "DRAFTS"}, 0, DRAFTS},
    {"the focused one", KOVA, {"*notes.txt"}, 0, EDITOR},
    // a check leaves the focus, the workspace and the scratchpad alone
    {"check", KOVA, {"mail*", "/r"}, 1, EDITOR},
    {"check, another workspace", KOVA, {"away*", "/r"}, 1, EDITOR},
    {"check, scratchpad", KOVA, {"hidden*", "/r"}, 1, EDITOR},
    // no match
    {"no match", KOVA, {"news*"}, 2, EDITOR},
    {"no match, check", KOVA, {"news*", "/r"}, 2, EDITOR},
    {"a prefix without *", KOVA, {"mail"}, 2, EDITOR},
    // where the window is
    {"on another workspace: it becomes visible", KOVA, {"away*"}, 0, AWAY},
    {"in the scratchpad: it comes back", KOVA, {"hidden*"}, 0, HIDDEN},
    // an Xwayland window named only by a Latin-1 WM_NAME, which either
    // backend receives as those bytes and reads as Latin-1
    {"Latin-1 title", KOVA, {"caf*"}, 0, CAFE},
    {"Latin-1 title, matched as UTF-8", KOVA, {"Caf\xc3\xa9 - X"}, 0, CAFE},
    {"Latin-1 title, its letter two bytes in UTF-8", KOVA, {"caf? - x"}, 2, EDITOR},
    // kova's own window: no ancestor of kova here (the test) has one
    {"own window, none", KOVA, {"*"}, 2, EDITOR},
    // the REXX library in the real regina
    {"KOVA2 first match", KOVA2, {"mail*"}, 0, INBOX},
    {"KOVA2 check", KOVA2, {"mail*", "/r"}, 1, EDITOR},
    {"KOVA2 no match", KOVA2, {"news*"}, 2, EDITOR},
};

TEST_P(SwayKova, Rows)
{
    for (const Row& row : ROWS) {
        ASSERT_TRUE(reset()) << row.what << ": no " << RESET_STATE << " within "
                             << WAIT_MS << " ms";
        int exit_code;
        if (row.via == KOVA) {
            std::vector<std::string> argv = {KOVA_PATH};
            argv.insert(argv.end(), row.words.begin(), row.words.end());
            exit_code = run_program(argv).exit_code;
        } else {
            exit_code = kova2(row.words);
        }
        EXPECT_EQ(exit_code, row.exit_code) << row.what;
        EXPECT_EQ(sway_focused_view(&ipc), ids[row.focus])
            << row.what << ": the focus belongs on " << shown(row.focus);
        EXPECT_EQ(sway_focused_workspace(&ipc),
                  row.focus == AWAY ? AWAY_WORKSPACE : HOME_WORKSPACE)
            << row.what;
        EXPECT_EQ(sway_in_scratchpad(&ipc, ids[HIDDEN]), row.focus != HIDDEN)
            << row.what;
    }
}

// kova '*' in a terminal (foot, run as the session's user, as is the kova
// it starts) switches back to that terminal: sway names each view's
// process, and foot is kova's ancestor. The foreign-toplevel protocol
// names no process, so there is no own window there.
TEST_P(SwayKova, LoneStarInATerminal)
{
    // The go and end lines wait in the FIFO until the shell reads them.
    KovaCue cue;
    ASSERT_TRUE(kova_cue_open(&cue, desktop.directory));
    std::vector<std::string> variables = wayland_session_variables(desktop);
    if (GetParam() == SWAY_IPC)
        variables.push_back("SWAYSOCK=" + desktop.swaysock);
    if (GetParam() == SWAY_IPC_BY_I3SOCK)
        variables.push_back("I3SOCK=" + desktop.swaysock);
    SessionProgram foot;
    ASSERT_TRUE(session_program_start(
        &foot,
        {"foot", "--log-level=error", "--title=Terminal - foot",
         "--app-id=kova-test-foot", "sh", "-c",
         "read go < \"$1\"; \"$0\" '*'; echo $? > \"$2\"; read end < \"$1\"",
         wayland_desktop_program(desktop, KOVA_PATH), cue.go, cue.done},
        variables));
    int64_t terminal = 0;
    EXPECT_TRUE(sway_wait(&ipc, START_MS, "foot's view (app_id kova-test-foot)", [&] {
        std::vector<SwayView> views;
        sway_views(&ipc, &views);
        for (const SwayView& view : views)
            if (view.app_id == "kova-test-foot")
                terminal = view.id;
        return terminal != 0;
    })) << "foot's view did not come within " << START_MS << " ms";
    EXPECT_TRUE(reset()) << "no " << RESET_STATE << " within " << WAIT_MS << " ms";
    std::string answer = kova_cue_run(&cue, 10000);
    EXPECT_NE(answer, "") << "no exit status of kova in foot within 10000 ms";
    const bool own = GetParam() != FOREIGN_TOPLEVEL;
    EXPECT_EQ(answer, own ? "0\n" : "2\n");
    EXPECT_EQ(sway_focused_view(&ipc), own ? terminal : ids[EDITOR]);

    // The shell, and with it foot, ends only now: a terminal that closes
    // hands the focus on, which must not race the check above.
    EXPECT_EQ(write(cue.go_fd, "end\n", 4), 4);
    session_program_stop(&foot);
    kova_cue_close(&cue);
    EXPECT_TRUE(sway_wait(&ipc, WAIT_MS, "foot's view to close", [&] {
        std::vector<SwayView> views;
        sway_views(&ipc, &views);
        for (const SwayView& view : views)
            if (view.id == terminal)
                return false;
        return true;
    })) << "foot's view did not close within " << WAIT_MS << " ms";
}

// A request loads the module of the route that serves it and no other,
// in a session that names every desktop's variables as sway's does (its
// Xwayland's DISPLAY and a session bus): the dynamic loader's own account
// of what it loaded says which.
TEST_P(SwayKova, LoadsOnlyTheModuleThatServes)
{
    char folder[] = "/tmp/kova-sway-loaded-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_FALSE(desktop.x_display.empty());
    std::vector<std::string> argv = {"env", "DISPLAY=" + desktop.x_display,
                                     "DBUS_SESSION_BUS_ADDRESS=unix:path=" +
                                         std::string(folder) + "/bus"};
    for (const std::string& variable : loaded_modules_variables(folder))
        argv.push_back(variable);
    argv.insert(argv.end(), {KOVA_PATH, "mail*", "/r"});
    EXPECT_EQ(run_program(argv).exit_code, 1);
    EXPECT_EQ(loaded_modules(folder), GetParam() == FOREIGN_TOPLEVEL ? "libkova-wayland.so "
                                                                     : "libkova-sway.so ");
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Backends, SwayKova,
                         testing::Values(SWAY_IPC, SWAY_IPC_BY_I3SOCK,
                                         FOREIGN_TOPLEVEL),
                         backend_name);

}  // namespace
