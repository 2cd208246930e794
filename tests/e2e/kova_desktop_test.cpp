// kova against a real X server and a real window manager. What kova did is
// read back from outside: a client of the test's own reads the root
// window's _NET_ACTIVE_WINDOW and the current desktop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <linux/sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/e2e/desktop_test.h"
#include "tests/support/held_program.h"
#include "tests/support/jump_rule.h"
#include "tests/support/kova_list_output.h"
#include "tests/support/now_ms.h"
#include "tests/support/run_program.h"
#include "tests/support/silent_resolver.h"

namespace {

class KovaDesktop : public DesktopTest {
protected:
    static ProgramRun kova(std::vector<std::string> words)
    {
        words.insert(words.begin(), KOVA_PATH);
        return run_program(words);
    }

    static ProgramRun kova_list(std::vector<std::string> words)
    {
        words.insert(words.begin(), KOVA_LIST_PATH);
        return run_program(words);
    }
};

TEST_F(KovaDesktop, FocusMovesToTheFirstMatch)
{
    ProgramRun run = kova({"mail*"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), mail_inbox);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST_F(KovaDesktop, LowerCasePatternMatchesMixedCaseTitle)
{
    EXPECT_EQ(kova({"*drafts"}).exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), mail_drafts);
    EXPECT_EQ(kova({"EDITOR", "-", "NOTES.TXT"}).exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

TEST_F(KovaDesktop, CheckOnlyLeavesTheFocus)
{
    EXPECT_EQ(kova({"mail*", "/r"}).exit_code, 1);
    EXPECT_EQ(kova({"news*", "/r"}).exit_code, 2);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

TEST_F(KovaDesktop, NoMatchIsAnError)
{
    EXPECT_EQ(kova({"news*"}).exit_code, 2);
    EXPECT_EQ(kova({"mail"}).exit_code, 2);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

TEST_F(KovaDesktop, WindowOnAnotherDesktop)
{
    xcb_window_t away = make("Away - far");
    ASSERT_TRUE(x_move_to_desktop(&x, away, 2));
    ASSERT_TRUE(x_activate(&x, editor));
    ASSERT_EQ(x_current_desktop(&x), 0u);

    EXPECT_EQ(kova({"away*"}).exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), away);
    EXPECT_EQ(x_current_desktop(&x), 2u);
}

TEST_F(KovaDesktop, MinimizedWindowComesBack)
{
    xcb_window_t hidden = make("Hidden - minimized");
    ASSERT_TRUE(x_minimize(&x, hidden));
    ASSERT_TRUE(x_activate(&x, editor));

    EXPECT_EQ(kova({"hidden*"}).exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), hidden);
    EXPECT_TRUE(x_wait(&x, 5000, [&] { return !x_is_hidden(&x, hidden); }));
}

// Windows a task switcher does not offer are never switched to, even when
// they come first in the list.
TEST_F(KovaDesktop, SkipsWindowsATaskSwitcherDoesNotOffer)
{
    make("Panel - skipped", {.skip_taskbar = true});
    make("Panel - dock", {.window_type = x.ewmh._NET_WM_WINDOW_TYPE_DOCK});
    make("Panel - toolbar", {.window_type = x.ewmh._NET_WM_WINDOW_TYPE_TOOLBAR});
    xcb_window_t dialog =
        make("Panel - dialog", {.window_type = x.ewmh._NET_WM_WINDOW_TYPE_DIALOG});
    ASSERT_TRUE(x_activate(&x, editor));

    EXPECT_EQ(kova({"panel - s*", "/r"}).exit_code, 2);
    EXPECT_EQ(kova({"panel - d*"}).exit_code, 0);  // "dock" comes first
    EXPECT_EQ(x_settled_active_window(&x), dialog);
}

// A window of each EWMH type, and the application windows again skipping
// the task bar: jumpable exactly as the rule says of what each is.
TEST_F(KovaDesktop, EachWindowTypeIsJumpableByTheRule)
{
    std::vector<RuleWindow> windows;
    for (const EwmhType& type : EWMH_TYPES)
        for (bool skips : {false, true}) {
            if (skips && type.what != APPLICATION_WINDOW)
                continue;
            std::string title = std::string("Kind ") + type.name + (skips ? " skipped" : "");
            make(title, {.window_type = x.ewmh.*type.atom, .skip_taskbar = skips});
            windows.push_back({title, rule_jumpable(type.what, skips)});
        }
    EXPECT_EQ(rule_disagreements(KOVA_PATH, KOVA_LIST_PATH, windows), "");
}

// kova runs under a shell whose parent, this test, owns a window: that
// window is kova's own session, as a terminal emulator's would be. A
// window of another program that says it is the test's is not.
TEST_F(KovaDesktop, LoneStarSwitchesToTheAncestorsWindow)
{
    make("Remote", {.pid = uint32_t(getpid()), .client_machine = "elsewhere"});
    make("Impostor", {.pid = uint32_t(getpid())});
    xcb_window_t terminal = make_own("Terminal", {.pid = uint32_t(getpid())});
    ASSERT_TRUE(x_activate(&x, editor));
    const std::string shell_line = "\"$0\" \"*\" \"$1\"; exit $?";

    ProgramRun run = run_program({"/bin/sh", "-c", shell_line, KOVA_PATH, "/r"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), terminal);

    ASSERT_TRUE(x_activate(&x, editor));
    run = run_program({"/bin/sh", "-c", "\"$0\" \"*\"; exit $?", KOVA_PATH});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(x_settled_active_window(&x), terminal);
}

// A window with a modal dialog: openbox hands the focus to the dialog, as
// it does for a pager's request, and that counts as the switch.
TEST_F(KovaDesktop, WindowWithAModalDialogHandsTheFocusToIt)
{
    xcb_window_t parent = make("Parent - doc");
    xcb_window_t dialog = make("Save changes?",
                               {.window_type = x.ewmh._NET_WM_WINDOW_TYPE_DIALOG,
                                .transient_for = parent,
                                .modal = true});
    // What openbox does with a pager's request for the parent.
    x_request_activation(&x, parent);
    ASSERT_TRUE(x_wait(&x, 5000, [&] { return x_active_window(&x) == dialog; }));
    ASSERT_TRUE(x_activate(&x, editor));

    EXPECT_EQ(kova({"parent*"}).exit_code, 0);
    xcb_window_t active = x_settled_active_window(&x);
    EXPECT_EQ(active, dialog) << std::hex << "dialog 0x" << dialog << ", parent 0x" << parent;
}

// A window manager that never answers: kova gives up on the switch after
// its wait, and a check needs only the X server.
TEST_F(KovaDesktop, WindowManagerThatNeverAnswers)
{
    ASSERT_GT(desktop.window_manager, 0);
    ASSERT_EQ(kill(desktop.window_manager, SIGSTOP), 0);
    {
        Resume resume{desktop.window_manager};
        ProgramRun run = run_program_for({KOVA_PATH, "mail*"}, 10000);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_LT(run.elapsed_ms, 3000);
        run = run_program_for({KOVA_PATH, "mail*", "/r"}, 10000);
        EXPECT_EQ(run.exit_code, 1);
    }
    // The switch asked for is still in the window manager's queue.
    EXPECT_TRUE(x_settle(&x));
}

// The own window by WINDOWID, which terminal emulators set to their window
// or to a child of it; a WINDOWID that leads to no listed window leaves the
// search by process ancestry. None of the fixture's windows has a process.
TEST_F(KovaDesktop, LoneStarFindsTheWindowNamedByWindowId)
{
    xcb_window_t terminal = make("Terminal");
    xcb_window_t inside = x_child_window_create(&x, terminal);
    xcb_window_t shell = make_own("Shell", {.pid = uint32_t(getpid())});
    xcb_window_t unlisted = xcb_generate_id(x.connection);
    xcb_create_window(x.connection, XCB_COPY_FROM_PARENT, unlisted, x.root, 0, 0,
                      10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_window_t unlisted_child = x_child_window_create(&x, unlisted);
    struct {
        const char* what;
        xcb_window_t window_id;
        const char* option;
        xcb_window_t expected;
    } rows[] = {
        {"a child of the terminal's window", inside, nullptr, terminal},
        {"a child of the terminal's window, /r", inside, "/r", terminal},
        {"the terminal's window", terminal, nullptr, terminal},
        {"an unlisted window", unlisted, nullptr, shell},
        {"a child of an unlisted window", unlisted_child, nullptr, shell},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(x_activate(&x, editor)) << row.what;
        std::vector<std::string> argv = {
            "env", "WINDOWID=" + std::to_string(row.window_id), KOVA_PATH, "*"};
        if (row.option)
            argv.push_back(row.option);
        EXPECT_EQ(run_program(argv).exit_code, 0) << row.what;
        EXPECT_EQ(x_settled_active_window(&x), row.expected) << row.what;
    }
    xcb_destroy_window(x.connection, unlisted);
}

// A shell that tells its process id, then runs kova '*' once told to go,
// and tells kova's exit code: kova's parent, for a window to claim.
struct ShellOfKova {
    pid_t pid = 0;
    int input = -1;   // the shell's stdin
    int output = -1;  // its stdout
};

std::string line_of(int fd)
{
    std::string line;
    char c;
    pollfd readable{fd, POLLIN, 0};
    while (poll(&readable, 1, 10000) == 1 && read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

bool shell_start(ShellOfKova* shell)
{
    int to[2], from[2];
    if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0)
        return false;
    shell->pid = fork();
    if (shell->pid == 0) {
        dup2(to[0], 0);
        dup2(from[1], 1);
        execl("/bin/sh", "sh", "-c", "echo $$; read go; \"$0\" '*'; echo $?", KOVA_PATH,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(to[0]);
    close(from[1]);
    shell->input = to[1];
    shell->output = from[0];
    return shell->pid > 0;
}

// kova's exit code, or -1.
int shell_run_kova(ShellOfKova* shell)
{
    std::string exit_code;
    if (write(shell->input, "go\n", 3) == 3)
        exit_code = line_of(shell->output);
    close(shell->input);
    close(shell->output);
    waitpid(shell->pid, nullptr, 0);
    return exit_code.empty() ? -1 : atoi(exit_code.c_str());
}

// A window that claims, in _NET_WM_PID, to be the process of kova's
// parent shell, and (but for a row's) of this host; made by another
// program, or by this test's own client over TCP.
struct ClaimRow {
    const char* what;
    const char* client_machine;  // WM_CLIENT_MACHINE; nullptr: this host
    bool claim_pid_1;            // claims process 1 instead
    int exit_code;               // of kova '*'
};

void check_claims(XClient* x, const std::vector<ClaimRow>& rows, xcb_window_t editor)
{
    for (const ClaimRow& row : rows) {
        ShellOfKova shell;
        ASSERT_TRUE(shell_start(&shell)) << row.what;
        uint32_t shell_pid = uint32_t(atoi(line_of(shell.output).c_str()));
        ASSERT_GT(shell_pid, 1u) << row.what;
        std::string host = x_host_name();
        xcb_window_t claimant = x_window_create(
            x, "Claimant",
            {.pid = row.claim_pid_1 ? 1 : shell_pid,
             .client_machine = row.client_machine ? row.client_machine : host.c_str()});
        ASSERT_NE(claimant, XCB_WINDOW_NONE) << row.what;
        ASSERT_TRUE(x_activate(x, editor)) << row.what;
        EXPECT_EQ(shell_run_kova(&shell), row.exit_code) << row.what;
        EXPECT_EQ(x_settled_active_window(x), row.exit_code == 0 ? claimant : editor)
            << row.what;
        x_window_destroy(x, claimant);
    }
}

// On the local display the X server knows every client's process, and a
// window's own word for it counts for nothing.
TEST_F(KovaDesktop, LoneStarTakesNoWindowThatLiesAboutItsProcess)
{
    check_claims(&x,
                 {{"another program's window naming kova's parent", nullptr, false, 2}},
                 editor);
}

// Over TCP the X server knows no client's process: the window's own word
// is taken then, from this host only, and never process 1's.
class KovaDesktopTcp : public KovaDesktop {
protected:
    static void SetUpTestSuite() { started = start_desktop(DISPLAY_LOOPBACK_TCP); }
};

TEST_F(KovaDesktopTcp, LoneStarTakesTheWordOfAClientTheServerKnowsNoProcessOf)
{
    check_claims(&x,
                 {{"a window naming kova's parent", nullptr, false, 0},
                  {"the same from another host", "elsewhere", false, 2},
                  {"a window naming process 1", nullptr, true, 2}},
                 editor);
}

// Process 1 is everyone's ancestor: its window is nobody's own.
TEST_F(KovaDesktop, WindowOfProcessOneIsNotOwn)
{
    make("Init", {.pid = 1});
    ASSERT_TRUE(x_activate(&x, editor));

    EXPECT_EQ(kova({"*"}).exit_code, 2);
    EXPECT_EQ(kova({"*", "/r"}).exit_code, 2);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

// A title's control characters reach the terminal as escapes, never as
// the bytes themselves: C0 (ESC, BEL), DEL and C1 (CSI, two bytes in UTF-8).
TEST_F(KovaDesktop, KovaListPrintsControlCharactersEscaped)
{
    make("Esc \x1b]0;owned\a \x1b[2J del\x7f csi \xc2\x9b" "1m");
    ProgramRun listed = kova_list({"esc*"});
    EXPECT_EQ(listed.exit_code, 0);
    KovaListOutput output;
    ASSERT_TRUE(kova_list_read(listed.out, &output)) << listed.out;
    EXPECT_EQ(kova_list_marked(output),
              "Esc \\x1b]0;owned\\x07 \\x1b[2J del\\x7f csi \\xc2\\x9b1m");
    for (unsigned char byte : listed.out + listed.err)
        EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7F && byte != 0x9B))
            << "byte 0x" << std::hex << unsigned(byte) << " sent as it is";
}

// kova-list --titles: the titles of the jumpable windows, one a line,
// without the blanks the matcher drops; one with a control character,
// which could not stand on a line of its own, is left out.
TEST_F(KovaDesktop, KovaListTitlesAreTheJumpableOnes)
{
    make("Panel - skipped", {.skip_taskbar = true});
    make("  Padded  ");
    make("Two\nlines");
    make("Esc \x1b[2J");
    ProgramRun run = kova_list({"--titles"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "Mail - Inbox\nMail - Drafts\nEditor - notes.txt\nPadded\n");
    EXPECT_EQ(run.err, "");
}

// Titles as a real client writes them: xterm -T under a UTF-8 locale puts
// the title in WM_NAME as compound text (ISO 8859 right halves, JIS X 0208,
// UTF-8 segments for what no other set holds) and sets no _NET_WM_NAME.
// kova matches the whole title, and kova-list shows it whole. The last row
// switches sets at every other letter: its compound text is longer than
// the title.
TEST_F(KovaDesktop, XtermCompoundTextTitlesAreReadWhole)
{
    struct {
        const char* title;
        const char* pattern;
    } rows[] = {
        {"Café ÉTÉ — fin", "Caf*fin"},
        {"Привет мир", "Привет*мир"},
        {"Ελληνικά γράμματα", "*γράμματα"},
        {"かなカナ漢字", "かな*漢字"},
        {"Łódź żółw, Łódź żółw, Łódź żółw", "*, Łódź żółw"},
    };
    for (const auto& row : rows) {
        HeldProgram xterm;
        ASSERT_TRUE(held_program_start(&xterm, {"env", "LC_ALL=C.UTF-8", "xterm", "-T",
                                                row.title, "-e", "cat"}));
        xcb_window_t window = XCB_WINDOW_NONE;
        bool listed = x_wait(&x, 5000, [&] {
            window = x_managed_window_of(&x, uint32_t(xterm.pid));
            return window != XCB_WINDOW_NONE;
        });
        if (listed) {
            EXPECT_EQ(x_property_type_name(&x, window, XCB_ATOM_WM_NAME), "COMPOUND_TEXT")
                << row.title;
            EXPECT_EQ(x_property_type_name(&x, window, x.ewmh._NET_WM_NAME), "") << row.title;
            EXPECT_EQ(kova({row.pattern, "/r"}).exit_code, 1) << row.title;
            ProgramRun run = kova_list({row.pattern});
            KovaListOutput output;
            EXPECT_TRUE(kova_list_read(run.out, &output)) << run.out;
            EXPECT_EQ(kova_list_marked(output), row.title) << run.out;
        }
        kill(xterm.pid, SIGTERM);
        held_program_end(&xterm, 5000);
        ASSERT_TRUE(listed) << row.title << ": no xterm window listed; " << xterm.said;
        ASSERT_TRUE(x_wait(&x, 5000, [&] { return !x_is_managed(&x, window); }));
    }
}

// The bash completion (completion/kova.bash) as bash runs it: the line up
// to the cursor and the word that bash hands the completion function (for
// an open quote, the text after it; after a colon or an equals sign, the
// text after that), and the replies it leaves in COMPREPLY, one a line.
ProgramRun bash_completion(const std::string& line, const std::string& word,
                           const std::vector<std::string>& env = {})
{
    static const char DRIVER[] =
        "source \"$1\" && COMP_LINE=$2 && COMP_POINT=${#2} && command=${2%% *} && "
        "_kova \"$command\" \"$3\" '' && "
        "{ ((${#COMPREPLY[@]} == 0)) || printf '%s\\n' \"${COMPREPLY[@]}\"; }";
    std::vector<std::string> argv = {"env", "PATH=/usr/bin:/bin"};
    argv.insert(argv.end(), env.begin(), env.end());
    argv.insert(argv.end(), {"bash", "--norc", "--noprofile", "-c", DRIVER, "bash",
                             KOVA_SOURCE_DIR "/completion/kova.bash", line, word});
    return run_program(argv);
}

// Each reply, pasted in place of the word, makes a command line that bash
// runs as kova (or kova-list) with words that name the window: kova
// switches to it, as a client of the test's own reads it, or kova-list
// marks it. Titles hold blanks, quotes, wildcards and the shell's own
// characters; the kova-list asked is the one beside the command completed,
// which is not on PATH.
TEST_F(KovaDesktop, BashCompletionOffersTitlesQuoted)
{
    xcb_window_t quotes = make("Say \"hi\" to it's *?[x]");
    xcb_window_t shell = make("a:b=c $HOME `x` !bang");
    make("  Padded  ");
    make("Esc \x1b[2J");
    make("Notes /ROFF draft");
    const std::string kova = KOVA_PATH, list = KOVA_LIST_PATH;
    struct {
        const char* what;
        std::string line;  // up to the cursor
        std::string word;  // as bash hands it over
        std::vector<std::string> replies;
        std::vector<xcb_window_t> windows;  // each reply's
    } rows[] = {
        // each way of quoting, continued and closed
        {"backslashes", kova + " Mail\\ -\\ I", "Mail\\ -\\ I", {"Mail\\ -\\ Inbox"}, {mail_inbox}},
        {"an open quote, two titles, either case", kova + " 'mail - ", "mail - ",
         {"mail - Inbox'", "mail - Drafts'"}, {mail_inbox, mail_drafts}},
        {"an open double quote", kova + " \"Mail - D", "Mail - D", {"Mail - Drafts\""},
         {mail_drafts}},
        {"the words before are the title's start", kova + " Mail - D", "D", {"Drafts"},
         {mail_drafts}},
        // quotes and wildcards inside the title
        {"a fresh word", kova + " say", "say",
         {"say\\ \\\"hi\\\"\\ to\\ it\\'s\\ \\*\\?\\[x\\]"}, {quotes}},
        {"a quote in single quotes", kova + " 'Say \"hi\" to it", "Say \"hi\" to it",
         {"Say \"hi\" to it'\\''s *?[x]'"}, {quotes}},
        {"a quote in double quotes", kova + " \"Say \\\"h", "Say \\\"h",
         {"Say \\\"hi\\\" to it's *?[x]\""}, {quotes}},
        {"after a colon bash hands over the rest", kova + " a:b", "b",
         {"b\\=c\\ \\$HOME\\ \\`x\\`\\ \\!bang"}, {shell}},
        {"$, ` and ! in double quotes", kova + " \"a:", "a:",
         {"a:b=c \\$HOME \\`x\\` \"'!'\"bang\""}, {shell}},
        {"blanks around a title are not the title's", kova + " Pad", "Pad", {"Padded"}, {}},
        // kova-list's words come after its options
        {"kova-list, after --", list + " -- 'ed", "ed", {"editor - notes.txt'"}, {editor}},
        {"kova-list, its options", list + " --t", "--t", {"--titles"}, {}},
        // nothing
        {"no title starts so", kova + " news", "news", {}, {}},
        {"a title with a control character", kova + " Esc", "Esc", {}, {}},
        {"a word with /r in it ends the pattern", kova + " notes /roff d", "d", {}, {}},
        {"kova-list's --titles takes no words", list + " --titles ", "", {}, {}},
    };
    for (const auto& row : rows) {
        ProgramRun run = bash_completion(row.line, row.word);
        std::string expected;
        for (const std::string& reply : row.replies)
            expected += reply + "\n";
        EXPECT_EQ(run.out, expected) << row.what;
        EXPECT_EQ(run.err, "") << row.what;
        for (size_t i = 0; i < row.windows.size() && i < row.replies.size(); i++) {
            std::string command =
                row.line.substr(0, row.line.size() - row.word.size()) + row.replies[i];
            ASSERT_TRUE(x_activate(&x, editor)) << row.what;
            ProgramRun pasted = run_program({"bash", "--norc", "--noprofile", "-c", command});
            if (row.line.rfind(list, 0) == 0) {
                KovaListOutput output;
                ASSERT_TRUE(kova_list_read(pasted.out, &output)) << command << ": " << pasted.err;
                EXPECT_EQ(kova_list_marked(output), x_window_title(&x, row.windows[i])) << command;
            } else {
                EXPECT_EQ(pasted.exit_code, 0) << command;
                EXPECT_EQ(x_settled_active_window(&x), row.windows[i]) << command;
            }
        }
    }
    // No desktop: nothing offered, nothing said.
    for (const char* env : {"DISPLAY=:4093", "DISPLAY="}) {
        ProgramRun run = bash_completion(kova + " Mail", "Mail", {env});
        EXPECT_EQ(run.exit_code, 0) << env;
        EXPECT_EQ(run.out + run.err, "") << env;
    }
}

TEST_F(KovaDesktop, NoWordWritesTheUsageBox)
{
    ProgramRun run = kova({});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.size(), 15u * 51u);
    EXPECT_EQ(x_settled_active_window(&x), editor);
}

}  // namespace

namespace {

// Without a reachable desktop every request is an error, and quickly so.
TEST(KovaWithoutDesktop, NoDisplayOrRefusedConnectionIsAnError)
{
    x_session_only();
    const std::vector<std::vector<std::string>> runs = {
        {"env", "-u", "DISPLAY", KOVA_PATH, "mail*"},
        {"env", "-u", "DISPLAY", KOVA_PATH, "*"},
        {"env", "-u", "DISPLAY", KOVA_PATH, "mail*", "/r"},
        {"env", "DISPLAY=:4093", KOVA_PATH, "mail*"},
        {"env", "DISPLAY=:4093", KOVA_PATH, "*", "/r"},
    };
    for (const std::vector<std::string>& argv : runs) {
        ProgramRun run = run_program(argv);
        EXPECT_EQ(run.exit_code, 2) << argv[argv.size() - 1] << " " << argv[1];
        EXPECT_EQ(run.err, "");
    }
}

// kova-list says why, on standard error, and exits with 2.
TEST(KovaWithoutDesktop, KovaListSaysWhy)
{
    x_session_only();
    struct {
        std::vector<std::string> argv;
        const char* why;  // a part of what it says
    } rows[] = {
        {{"env", "-u", "DISPLAY", KOVA_LIST_PATH, "mail*"},
         "neither DISPLAY nor WAYLAND_DISPLAY\nis set"},
        {{"env", "-u", "DISPLAY", KOVA_LIST_PATH}, "neither DISPLAY nor WAYLAND_DISPLAY\nis set"},
        {{"env", "DISPLAY=:4093", KOVA_LIST_PATH, "*"},
         "no X server takes a connection at DISPLAY=:4093"},
        {{"env", "-u", "DISPLAY", "WAYLAND_DISPLAY=kova-no-compositor",
          "SWAYSOCK=/nonexistent/sway-ipc.sock", KOVA_LIST_PATH},
         "nothing takes a connection at sway's IPC socket (SWAYSOCK, or I3SOCK)\n"
         "  /nonexistent/sway-ipc.sock\n"},
        {{"env", "-u", "DISPLAY", "WAYLAND_DISPLAY=kova-no-compositor", KOVA_LIST_PATH},
         "no compositor answers at WAYLAND_DISPLAY=kova-no-compositor"},
    };
    for (const auto& row : rows) {
        ProgramRun run = run_program(row.argv);
        EXPECT_EQ(run.exit_code, 2) << row.argv[2];
        EXPECT_EQ(run.out, "") << row.argv[2];
        EXPECT_NE(run.err.find(row.why), std::string::npos) << row.argv[2] << ": " << run.err;
    }
}

// A kova-list whose folder lacks the module of the session's desktop says
// which, where kova would answer 2 without a word.
TEST(KovaWithoutDesktop, KovaListNamesAMissingModule)
{
    x_session_only();
    char pattern[] = "/tmp/kova-list-modules-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string folder = pattern;
    std::string libraries;
    std::string copy = copy_program_into(KOVA_LIST_PATH, folder, "kova-list", &libraries);
    ASSERT_FALSE(copy.empty());
    ASSERT_EQ(unlink((libraries + "/libkova-x11.so").c_str()), 0);
    ProgramRun run = run_program({"env", "DISPLAY=:4093", copy});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("kova's module libkova-x11.so for this session's desktop did not load"),
              std::string::npos)
        << run.err;
    std::filesystem::remove_all(folder);
}

}  // namespace

namespace {

// The exit of a child that got no namespace of its own.
constexpr int NO_NAMESPACE = 125;

bool write_text(const char* path, const std::string& text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        close(fd);
    return written;
}

// Enters a mount namespace and the others of spaces, all in a user
// namespace of the test's but as root; mounts there are private. false
// when the kernel refuses.
bool enter_namespaces(int spaces)
{
    uid_t uid = getuid();
    gid_t gid = getgid();
    spaces |= CLONE_NEWNS | (geteuid() == 0 ? 0 : CLONE_NEWUSER);
    if (unshare(spaces) != 0)
        return false;
    if ((spaces & CLONE_NEWUSER) &&
        !(write_text("/proc/self/setgroups", "deny") &&
          write_text("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
          write_text("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")))
        return false;
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A display whose host's name the resolver never answers for: kova gives
// up within 3 s of its start, where the resolver alone would wait out its
// time-outs (silent_resolver.h). Skipped where the kernel gives the test no
// user namespace.
TEST(KovaWithoutDesktop, AnUnansweredNameLookupIsAnErrorWithin3s)
{
    std::string conf = silent_resolver_conf();
    ASSERT_FALSE(conf.empty());
    int64_t begun = now_ms();
    HeldProgram kova;
    ASSERT_TRUE(held_program_start(&kova,
                                   {"env", "-u", "WAYLAND_DISPLAY", "-u", "SWAYSOCK", "-u",
                                    "I3SOCK", "-u", "WINDOWID",
                                    "DISPLAY=kova-unanswered.invalid:0", KOVA_PATH, "mail*",
                                    "/r"},
                                   silent_resolver_enter, conf.c_str()));
    int exit_code = held_program_end(&kova, 5000);
    int64_t elapsed = now_ms() - begun;
    silent_resolver_remove(conf);
    if (exit_code == 127)
        GTEST_SKIP() << kova.said;
    EXPECT_EQ(exit_code, 2);
    EXPECT_EQ(kova.said, "");
    EXPECT_LT(elapsed, 3000);
}

// In a forked child: a pid namespace of its own with its own /proc (a
// container that shares the host's X socket), in a user namespace where
// the test is not root. Its first process makes kova's with the pid
// number, as the namespace counts, and runs kova '*' there with
// window_id as WINDOWID (none when 0). Exits with kova's exit code, or
// NO_NAMESPACE when that cannot be set up.
int run_kova_in_a_pid_namespace(pid_t number, xcb_window_t window_id)
{
    if (!enter_namespaces(CLONE_NEWPID))
        return NO_NAMESPACE;
    pid_t first = fork();  // process 1 of the namespace
    if (first < 0)
        return NO_NAMESPACE;
    if (first == 0) {
        if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            _exit(NO_NAMESPACE);
        pid_t chosen[1] = {number};
        clone_args args{};
        args.exit_signal = SIGCHLD;
        args.set_tid = uint64_t(uintptr_t(chosen));
        args.set_tid_size = 1;
        long kova = syscall(SYS_clone3, &args, sizeof args);
        if (kova == 0) {
            unsetenv("WINDOWID");
            if (window_id != XCB_WINDOW_NONE)
                setenv("WINDOWID", std::to_string(window_id).c_str(), 1);
            execl(KOVA_PATH, KOVA_PATH, "*", static_cast<char*>(nullptr));
            _exit(NO_NAMESPACE);
        }
        int status = 0;
        if (kova < 0 || waitpid(pid_t(kova), &status, 0) != kova || !WIFEXITED(status))
            _exit(NO_NAMESPACE);
        _exit(WEXITSTATUS(status));
    }
    int status = 0;
    if (waitpid(first, &status, 0) != first || !WIFEXITED(status))
        return NO_NAMESPACE;
    return WEXITSTATUS(status);
}

// kova in a pid namespace of its own, on the host's X server: the server's
// process ids are the host's, and a host window whose client's pid is the
// number kova has in its namespace is no window of kova's. WINDOWID still
// names kova's own, and so does the _NET_WM_PID of a client that the
// server counts by another number (one in kova's namespace). Skipped
// where the kernel gives the test no such namespace.
TEST_F(KovaDesktop, LoneStarInAnotherPidNamespace)
{
    pid_t number = getpid();  // the host's number of this process, which owns host
    xcb_window_t host = make_own("Host - same number", {.pid = uint32_t(number)});
    struct {
        const char* what;
        bool in_namespace;         // a window of a client in kova's namespace
        xcb_window_t window_id;
        int exit_code;
        xcb_window_t* active;      // the window active after, when kova switched
    } rows[] = {
        {"a host window of the same number", false, XCB_WINDOW_NONE, 2, nullptr},
        {"WINDOWID", false, host, 0, &host},
        {"_NET_WM_PID of a client in the namespace", true, XCB_WINDOW_NONE, 0, nullptr},
    };
    xcb_window_t inside = XCB_WINDOW_NONE;
    rows[2].active = &inside;
    for (const auto& row : rows) {
        if (row.in_namespace)
            inside = make("Container - terminal", {.pid = uint32_t(number)});
        ASSERT_TRUE(x_activate(&x, editor)) << row.what;
        pid_t child = fork();
        if (child == 0)
            _exit(run_kova_in_a_pid_namespace(number, row.window_id));
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
        if (WEXITSTATUS(status) == NO_NAMESPACE)
            GTEST_SKIP() << "no pid namespace with a pid of the test's choice: " << row.what;
        EXPECT_EQ(WEXITSTATUS(status), row.exit_code) << row.what;
        EXPECT_EQ(x_settled_active_window(&x), row.active ? *row.active : editor) << row.what;
    }
}

// Any client may write the root's _NET_CLIENT_LIST. One that fills it
// with 16M ids that name no window, or with a million copies of one,
// costs kova no more than its bounds: it answers within 3 s in at most
// 64 MiB, and kova-list lists each window once.
TEST_F(KovaDesktop, AFloodedClientListStaysBounded)
{
    xcb_ewmh_get_windows_reply_t list;
    ASSERT_TRUE(xcb_ewmh_get_client_list_reply(
        &x.ewmh, xcb_ewmh_get_client_list(&x.ewmh, x.screen), &list, nullptr));
    std::vector<xcb_window_t> managed(list.windows, list.windows + list.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&list);
    constexpr long BOUND_KIB = 64 * 1024;
    struct {
        const char* count;
        const char* kind;
    } rows[] = {{"16777216", "distinct"}, {"1000000", "repeat"}};
    for (const auto& row : rows) {
        ProgramRun flood = run_program({KOVA_TEST_X_PATH, "flood-client-list", row.count, row.kind});
        ASSERT_EQ(flood.exit_code, 0) << row.kind << ": " << flood.err;
        ProgramRun kova = run_program_for({KOVA_PATH, "mail - inbox", "/r"}, 5000);
        EXPECT_EQ(kova.exit_code, 1) << row.kind;
        EXPECT_FALSE(kova.stopped) << row.kind;
        EXPECT_LE(kova.max_rss_kib, BOUND_KIB) << row.kind;
        ProgramRun lister = run_program_for({KOVA_LIST_PATH, "mail - inbox", "/r"}, 5000);
        EXPECT_FALSE(lister.stopped) << row.kind;
        EXPECT_LE(lister.max_rss_kib, BOUND_KIB) << row.kind;
        KovaListOutput listed;
        ASSERT_TRUE(kova_list_read(lister.out, &listed)) << row.kind << ": " << lister.out.substr(0, 2000);
        std::set<std::string> titles;
        for (const KovaListEntry& entry : listed.entries)
            titles.insert(entry.title);
        EXPECT_EQ(listed.entries.size(), titles.size()) << row.kind << ": a title twice";
        EXPECT_EQ(titles.count("Mail - Inbox"), 1u) << row.kind;
        xcb_ewmh_set_client_list(&x.ewmh, x.screen, uint32_t(managed.size()), managed.data());
        x_round_trip(&x);
    }
}

}  // namespace
