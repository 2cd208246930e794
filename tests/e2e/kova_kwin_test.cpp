// kova on a headless KWin, through both KDE routes: the native one (a copy
// of kova that a .desktop file grants KWin's window management) and the
// script one (a copy that none grants, and libkova2.so in regina: KWin
// offers them no window management, so they load a KWin script of their
// own through KWin's D-Bus). kova runs as the session's user; DISPLAY is
// never set, so the X11 backend is out of the picture. What kova did is
// read back from outside by kova-test-plasma, a second client of the
// window management: the active window, and which are minimized. After
// every test no script stays loaded in KWin and no script file is left in
// the runtime directory.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/kova_list_output.h"
#include "tests/support/kwin_test_desktop.h"
#include "tests/support/now_ms.h"
#include "tests/support/sandboxed_bus.h"

namespace {

constexpr int WAIT_MS = 5000;
constexpr int START_MS = 20000;
// A script stays loaded at most this long after its request, whatever
// happened to kova (kwin_script_text.h: KWIN_SCRIPT_LINGER_MS, and margin).
constexpr int SCRIPT_GONE_MS = 8000;

using Seen = PlasmaSeen;

// kova-test-plasma, after the action when one is given.
bool look(const std::string& plasma, Seen* seen, const std::vector<std::string>& action = {})
{
    return kwin_plasma_look(plasma, seen, action);
}

// What every test ends with: no script file; every script loaded into
// KWin gone, asked by its name (each unloads itself as its request ends,
// at the latest after its linger time).
void expect_nothing_left(KwinDesktop* desktop)
{
    EXPECT_EQ(kwin_script_files(*desktop), std::vector<std::string>{});
    EXPECT_EQ(kwin_scripts_await_unloaded(desktop, SCRIPT_GONE_MS), std::vector<std::string>{})
        << "scripts still loaded in KWin";
}

// The fixture's windows, in the order they are made.
enum Target { INBOX, DRAFTS, EDITOR, HIDDEN, TARGETS };

const char* const TITLES[TARGETS] = {
    "Mail - Inbox",
    "Mail - Drafts",
    "Editor - notes.txt",
    "Hidden - minimized",
};

// kova-list as the session's user, with the desktop's HOME, where the
// .desktop files that grant KWin's window management are.
ProgramRun kova_list_run(const KwinDesktop& desktop, const std::string& program,
                         const std::vector<std::string>& words)
{
    std::vector<std::string> argv = {"env", "HOME=" + desktop.directory, program};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_as_session_user(argv, 10000);
}

class KwinKova : public testing::Test {
public:
    // The two routes' programs: a kova that a .desktop file grants the
    // window management, and one that none does; and kova-list alike.
    static inline std::string kova, kova_undeclared, kova_list, kova_list_undeclared;

protected:
    static inline KwinDesktop desktop{};
    static inline SessionProgram windows{};
    static inline std::string plasma;
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = kwin_desktop_start(&desktop) && (use_session(), make_windows());
    }

    // kova's environment, and kova-test-plasma's: DISPLAY never.
    static void use_session()
    {
        use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
    }

    // KWin's current virtual desktop, counted from 1, through its D-Bus;
    // 0 when it does not answer.
    static int current_desktop()
    {
        ProgramRun run = run_as_session_user(
            {"dbus-send", "--session", "--print-reply=literal", "--dest=org.kde.KWin",
             "/KWin", "org.kde.KWin.currentDesktop"},
            WAIT_MS);
        // "   int32 N"
        size_t blank = run.out.rfind(' ');
        return run.exit_code == 0 && blank != std::string::npos
            ? atoi(run.out.c_str() + blank + 1) : 0;
    }

    // Shows desktop 2, where no window is; true once KWin says so.
    static bool away()
    {
        ProgramRun run = run_as_session_user(
            {"dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/KWin",
             "org.kde.KWin.setCurrentDesktop", "int32:2"},
            WAIT_MS);
        return run.exit_code == 0 && current_desktop() == 2;
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&windows);
        kwin_desktop_stop(&desktop);
    }

    static bool make_windows()
    {
        kova = kwin_desktop_program(desktop, KOVA_PATH, "kova", true);
        kova_undeclared = kwin_desktop_program(desktop, KOVA_PATH, "kova-undeclared", false);
        kova_list = kwin_desktop_program(desktop, KOVA_LIST_PATH, "kova-list", true);
        kova_list_undeclared =
            kwin_desktop_program(desktop, KOVA_LIST_PATH, "kova-list-undeclared", false);
        plasma = kwin_desktop_program(desktop, KOVA_TEST_PLASMA_PATH, "kova-test-plasma", true);
        if (!kova.empty() && !kova_undeclared.empty() && !kova_list.empty() &&
            !kova_list_undeclared.empty() && !plasma.empty() &&
            kwin_windows_start(desktop, KOVA_TEST_WL_PATH, {TITLES, TITLES + TARGETS}, plasma,
                               &windows))
            return true;
        fprintf(stderr, "KWin did not announce the test's windows\n");
        return false;
    }

    static bool look(Seen* seen, const std::vector<std::string>& action = {})
    {
        return ::look(plasma, seen, action);
    }

    void SetUp() override
    {
        ASSERT_TRUE(started) << "KWin with the test's windows did not start";
        ASSERT_TRUE(reset());
    }

    void TearDown() override
    {
        if (started)
            expect_nothing_left(&desktop);
    }

    // The state every row starts from: desktop 1 with every window, the
    // Drafts stacked above the Inbox, the Editor active, the Hidden one
    // minimized.
    static bool reset()
    {
        Seen seen;
        return look(&seen, {"activate", TITLES[DRAFTS]}) && current_desktop() == 1 &&
            look(&seen, {"minimize", TITLES[HIDDEN]}) &&
            look(&seen, {"activate", TITLES[EDITOR]}) &&
            seen.active == TITLES[EDITOR] &&
            seen.minimized == std::vector<std::string>{TITLES[HIDDEN]};
    }
};

struct Route {
    const char* name;
    const std::string* program;
    const std::string* lister;  // the kova-list that takes the same route
    const char* listed;         // the route as kova-list names it
};

const Route ROUTES[] = {
    {"native", &KwinKova::kova, &KwinKova::kova_list, "KDE Plasma window management"},
    {"script", &KwinKova::kova_undeclared, &KwinKova::kova_list_undeclared, "KWin script"},
};

struct Row {
    const char* what;
    bool away;  // run from desktop 2, where no window is
    std::vector<std::string> words;
    int exit_code;
    Target active;  // afterwards; EDITOR: unchanged
};

const Row ROWS[] = {
    // the first match in the order the windows were made, not the
    // stacking order (the Drafts are above the Inbox)
    {"two match: the older wins", false, {"mail*"}, 0, INBOX},
    {"in either case", false, {"MAIL", "-", "DRAFTS"}, 0, DRAFTS},
    {"the active one", false, {"*notes.txt"}, 0, EDITOR},
    // a check leaves the focus and the minimized window alone
    {"check", false, {"mail*", "/r"}, 1, EDITOR},
    {"check, minimized", false, {"hidden*", "/r"}, 1, EDITOR},
    // no match
    {"no match", false, {"news*"}, 2, EDITOR},
    {"no match, check", false, {"news*", "/r"}, 2, EDITOR},
    {"a prefix without *", false, {"mail"}, 2, EDITOR},
    // a minimized window comes back
    {"minimized: it is shown", false, {"hidden*"}, 0, HIDDEN},
    // a window on another desktop: KWin goes back there
    {"from another desktop", true, {"mail*"}, 0, INBOX},
    {"check, from another desktop", true, {"mail*", "/r"}, 1, EDITOR},
    // kova's own window: no ancestor of kova here (the test) has one
    {"own window, none", false, {"*"}, 2, EDITOR},
};

TEST_F(KwinKova, Rows)
{
    for (const Route& route : ROUTES) {
        for (const Row& row : ROWS) {
            std::string what = std::string(route.name) + ": " + row.what;
            ASSERT_TRUE(reset()) << what;
            if (row.away) {
                ASSERT_TRUE(away()) << what;
            }
            std::vector<std::string> argv = {*route.program};
            argv.insert(argv.end(), row.words.begin(), row.words.end());
            EXPECT_EQ(run_as_session_user(argv, 2 * WAIT_MS).exit_code, row.exit_code)
                << what;
            Seen seen;
            ASSERT_TRUE(look(&seen)) << what;
            // KWin leaves no window active on an empty desktop.
            EXPECT_EQ(seen.active, row.away && row.exit_code != 0 ? "" : TITLES[row.active])
                << what;
            EXPECT_EQ(current_desktop(), row.away && row.exit_code != 0 ? 2 : 1) << what;
            std::vector<std::string> minimized;
            if (row.active != HIDDEN)
                minimized.push_back(TITLES[HIDDEN]);
            EXPECT_EQ(seen.minimized, minimized) << what;
        }
    }
}

// Where no route serves, kova-list says why: KWin offers a program that no
// .desktop file names no window list, and the script route needs the bus.
TEST_F(KwinKova, KovaListSaysWhyNoRouteServes)
{
    struct {
        const char* what;
        std::vector<std::string> variables;  // for env
        const char* why;                     // a part of what it says
    } rows[] = {
        {"no bus variable", {"-u", "DBUS_SESSION_BUS_ADDRESS"},
         "offers kova no window\nlist"},
        {"no Wayland session", {"-u", "WAYLAND_DISPLAY"},
         "neither DISPLAY nor WAYLAND_DISPLAY"},
        {"no compositor there", {"-u", "DBUS_SESSION_BUS_ADDRESS",
                                 "WAYLAND_DISPLAY=kova-no-compositor"},
         "no compositor answers at WAYLAND_DISPLAY=kova-no-compositor"},
    };
    for (const auto& row : rows) {
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), row.variables.begin(), row.variables.end());
        argv.insert(argv.end(), {kova_list_undeclared, "mail*"});
        ProgramRun run = run_as_session_user(argv, 2 * WAIT_MS);
        EXPECT_EQ(run.exit_code, 2) << row.what;
        EXPECT_EQ(run.out, "") << row.what;
        EXPECT_NE(run.err.find(row.why), std::string::npos) << row.what << ": " << run.err;
    }
}

// kova '*' run by a program that has a window, as in a terminal,
// switches back to that window: KWin names each window's process, and the
// window's process is kova's ancestor. (foot, the terminal of the sway
// tests, dies of SIGFPE on KWin's virtual output.) The shell starts kova's
// subshell and then becomes kova-test-wl, so that the subshell's parent is
// the window's process.
TEST_F(KwinKova, LoneStarInAWindowsChild)
{
    for (const Route& route : ROUTES) {
        KovaCue cue;
        ASSERT_TRUE(kova_cue_open(&cue, desktop.directory)) << route.name;
        const std::string terminal = "Terminal - sh";
        SessionProgram parent;
        ASSERT_TRUE(session_program_start(
            &parent,
            {"sh", "-c",
             "(read go < \"$1\"; \"$0\" '*'; echo $? > \"$2\") & exec \"$3\" kova-test \"$4\"",
             *route.program, cue.go, cue.done,
             kwin_desktop_program(desktop, KOVA_TEST_WL_PATH, "kova-test-wl", false),
             terminal},
            kwin_session_variables(desktop)));
        ASSERT_TRUE(session_program_await(&parent, "ready", START_MS)) << route.name;
        Seen seen;
        bool listed = false;
        for (int64_t deadline = now_ms() + START_MS; !listed && now_ms() < deadline;)
            listed = look(&seen) && seen.titles.size() == TARGETS + 1 &&
                seen.titles.back() == terminal;
        std::string titles;
        for (const std::string& title : seen.titles)
            titles += "[" + title + "]";
        ASSERT_TRUE(listed) << route.name << ": the parent's window is not listed: " << titles;
        EXPECT_TRUE(reset()) << route.name;
        std::string answer = kova_cue_run(&cue, 10000);
        EXPECT_EQ(answer, "0\n") << route.name;
        EXPECT_TRUE(look(&seen));
        EXPECT_EQ(seen.active, terminal) << route.name;

        // The window closes only now: a window that closes hands the focus
        // on, which must not race the check above.
        session_program_stop(&parent);
        kova_cue_close(&cue);
        bool gone = false;
        for (int64_t deadline = now_ms() + WAIT_MS; !gone && now_ms() < deadline;)
            gone = look(&seen) && seen.titles.size() == TARGETS;
        EXPECT_TRUE(gone) << route.name;
    }
}

// What the rows' first match rests on: KWin announces its windows in the
// order they were made, whatever was raised since.
TEST_F(KwinKova, AnnouncedInTheOrderMade)
{
    Seen seen;
    ASSERT_TRUE(look(&seen, {"activate", TITLES[INBOX]}));
    EXPECT_EQ(seen.titles, std::vector<std::string>(TITLES, TITLES + TARGETS));
}

// Which route the session's variables lead to. KWin does not offer its
// window management to a kova no .desktop file names; that one takes the
// script route, which needs a Wayland session and a bus that
// DBUS_SESSION_BUS_ADDRESS names, with no fallback: the runtime directory
// holds the bus's socket as "bus", where sd-bus would look by default.
TEST_F(KwinKova, RouteByTheSessionsVariables)
{
    struct VariableRow {
        const char* what;
        bool granted;
        std::vector<std::string> variables;  // for env: -u NAME, NAME=value
        int exit_code;
    } rows[] = {
        {"ungranted: the script route", false, {}, 0},
        {"ungranted, no bus variable", false, {"-u", "DBUS_SESSION_BUS_ADDRESS"}, 2},
        {"ungranted, an empty bus variable", false, {"DBUS_SESSION_BUS_ADDRESS="}, 2},
        {"ungranted, nobody listens there", false,
         {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + desktop.directory + "/no-bus"}, 2},
        {"ungranted, no Wayland session", false, {"-u", "WAYLAND_DISPLAY"}, 2},
        {"granted needs no bus", true, {"-u", "DBUS_SESSION_BUS_ADDRESS"}, 0},
    };
    for (const VariableRow& row : rows) {
        ASSERT_TRUE(reset()) << row.what;
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), row.variables.begin(), row.variables.end());
        argv.push_back(row.granted ? kova : kova_undeclared);
        argv.push_back("mail*");
        ProgramRun run = run_as_session_user(argv, 2 * WAIT_MS);
        EXPECT_EQ(run.exit_code, row.exit_code) << row.what;
        EXPECT_LT(run.elapsed_ms, 3000) << row.what;
        Seen seen;
        ASSERT_TRUE(look(&seen));
        EXPECT_EQ(seen.active, TITLES[row.exit_code == 0 ? INBOX : EDITOR]) << row.what;
    }
}

// A WAYLAND_DISPLAY where no compositor listens: the native route fails
// at once, so the script route has the request's whole time to itself.
const char NO_COMPOSITOR[] = "WAYLAND_DISPLAY=kova-no-compositor";

// kova stopped by each signal that ends it, SIGKILL included, in the
// middle of a script-route request: before KWin read the script (KWin
// stopped meanwhile), and once the script runs and waits for kova's answer
// to its List (kova stopped from the List on, so that it never answers).
// Nothing is left: no file, and once KWin goes on, within 7 s no script
// loaded (a script whose file went with kova never runs; one that runs
// unloads itself after its linger time).
TEST_F(KwinKova, InterruptedScriptRouteLeavesNothing)
{
    struct {
        const char* when;
        int signal;
        bool listed;  // the script runs and has called List
    } rows[] = {
        {"before KWin read the script", SIGINT, false},
        {"before KWin read the script", SIGTERM, false},
        {"before KWin read the script", SIGHUP, false},
        {"before KWin read the script", SIGQUIT, false},
        {"before KWin read the script", SIGKILL, false},
        {"while the script waits for kova", SIGKILL, true},
        {"while the script waits for kova", SIGTERM, true},
    };
    for (const auto& row : rows) {
        std::string what = std::string(row.when) + ", signal " + std::to_string(row.signal);
        ASSERT_TRUE(kwin_bus_heard(&desktop, WAIT_MS)) << what;
        desktop.heard.clear();
        SessionProgram run;
        {
            ASSERT_EQ(kill(desktop.kwin.pid, SIGSTOP), 0);
            Resume resume{desktop.kwin.pid};
            ASSERT_TRUE(session_program_start(
                &run, {"env", NO_COMPOSITOR, kova_undeclared, "mail*"},
                kwin_session_variables(desktop)));
            // kova asks KWin to load the script, then to start it: once
            // both calls are on the bus.
            KwinBusCall load, start;
            EXPECT_TRUE(kwin_bus_call_await(&desktop, "loadScript", &load, WAIT_MS)) << what;
            EXPECT_TRUE(kwin_bus_call_await(&desktop, "start", &start, WAIT_MS)) << what;
            EXPECT_EQ(start.sender, load.sender) << what;
            if (row.listed) {
                EXPECT_EQ(kill(run.pid, SIGSTOP), 0) << what;
                ASSERT_EQ(kill(desktop.kwin.pid, SIGCONT), 0);
                KwinBusCall list;
                EXPECT_TRUE(kwin_bus_call_await(&desktop, "List", &list, WAIT_MS)) << what;
                EXPECT_EQ(list.destination, load.sender) << what;
            }
            EXPECT_EQ(kill(run.pid, row.signal), 0) << what;
            if (row.listed)
                kill(run.pid, SIGCONT);
            int status = 0;
            EXPECT_EQ(waitpid(run.pid, &status, 0), run.pid) << what;
            run.pid = 0;
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal)
                << what << ": status " << status;
            EXPECT_EQ(kwin_script_files(desktop), std::vector<std::string>{}) << what;
        }
        EXPECT_EQ(kwin_scripts_await_unloaded(&desktop, 7000), std::vector<std::string>{})
            << what;
        EXPECT_EQ(kwin_script_files(desktop), std::vector<std::string>{}) << what;
        session_program_stop(&run);
    }
}

// A secret in the form of the script's, which no request draws.
const std::string GUESSED_SECRET = "0123456789abcdef0123456789abcdef";

// kova answers only KWin's connection: a list and an activation sent by
// another client of the bus, while kova waits for KWin's (stopped), are
// refused, and kova still gives up with an error rather than say FOCUS.
TEST_F(KwinKova, CallsNotFromKwinAreRefused)
{
    const std::string id = "{00000000-0000-0000-0000-000000000001}";
    ASSERT_TRUE(kwin_bus_heard(&desktop, WAIT_MS));
    desktop.heard.clear();
    ASSERT_EQ(kill(desktop.kwin.pid, SIGSTOP), 0);
    {
        Resume resume{desktop.kwin.pid};
        int64_t begun = now_ms();
        SessionProgram run;
        ASSERT_TRUE(session_program_start(&run, {"env", NO_COMPOSITOR, kova_undeclared, "mail*"},
                                          kwin_session_variables(desktop)));
        // kova's connection: the one that asked KWin to load its script.
        KwinBusCall load;
        EXPECT_TRUE(kwin_bus_call_await(&desktop, "loadScript", &load, WAIT_MS));
        std::string caller = load.sender;
        EXPECT_FALSE(caller.empty());
        struct {
            const char* what;
            std::vector<std::string> call;  // method and arguments, as gdbus reads them
        } impostors[] = {
            {"a list", {"org.kova.KWinScript.List", "'" + GUESSED_SECRET + "'",
                        "[<'Mail - Inbox'>]", "[<'" + id + " 1 n'>]"}},
            {"an activation",
             {"org.kova.KWinScript.Activated", "'" + GUESSED_SECRET + "'", "'" + id + "'"}},
        };
        for (const auto& impostor : impostors) {
            std::vector<std::string> argv = {"gdbus", "call", "--session", "--dest", caller,
                                             "--object-path", "/org/kova/KWinScript",
                                             "--method"};
            argv.insert(argv.end(), impostor.call.begin(), impostor.call.end());
            ProgramRun refused = run_as_session_user(argv, WAIT_MS);
            EXPECT_NE(refused.exit_code, 0) << impostor.what;
            EXPECT_NE(refused.err.find("AccessDenied"), std::string::npos)
                << impostor.what << ": " << refused.err;
        }
        int status = 0;
        EXPECT_EQ(waitpid(run.pid, &status, 0), run.pid);
        run.pid = 0;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
        EXPECT_LT(now_ms() - begun, 3000);
        session_program_stop(&run);
    }
}

// A dbus-send of the session's user with an org.kde.kwin.Scripting call;
// its reply's text.
ProgramRun scripting_send(const std::vector<std::string>& call)
{
    std::vector<std::string> argv = {"dbus-send", "--session", "--print-reply",
                                     "--dest=org.kde.KWin", "/Scripting"};
    argv.insert(argv.end(), call.begin(), call.end());
    return run_as_session_user(argv, WAIT_MS);
}

// Every script's name is drawn anew: another program of the user's that
// loads scripts first under the names that kova's process id and bus name
// would make does not make kova's load fail; two requests' names differ,
// and are "kova-" and hex digits alone: no process id, no bus name.
TEST_F(KwinKova, ScriptNamesCannotBeTakenFirst)
{
    ASSERT_TRUE(kwin_bus_heard(&desktop, WAIT_MS));
    desktop.heard.clear();
    // kova's process, held: sh execs kova, which keeps its pid, once it
    // reads a line.
    SessionProgram held;
    ASSERT_TRUE(session_program_start(
        &held, {"sh", "-c", "read line && exec \"$0\" \"$@\"", kova_undeclared, "mail*", "/r"},
        kwin_session_variables(desktop)));
    std::string pid = std::to_string(held.pid);
    // The bus names unique names in turn, ":A.B", B counted up: this call's
    // is in its reply, and each dbus-send below takes the next one.
    ProgramRun own = run_as_session_user(
        {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"},
        WAIT_MS);
    size_t at = own.out.find("destination=:");
    ASSERT_NE(at, std::string::npos) << own.out;
    std::string unique = own.out.substr(at + 13, own.out.find(' ', at) - at - 13);
    size_t dot = unique.find('.');
    ASSERT_NE(dot, std::string::npos) << unique;
    constexpr int TAKEN = 8;
    long next = atol(unique.c_str() + dot + 1) + TAKEN + 1;
    std::vector<std::string> taken;
    for (int i = 0; i < TAKEN; i++) {
        std::string name = "kova-" + pid + "-" + unique.substr(0, dot) + "-" +
            std::to_string(next + i);
        ProgramRun load = scripting_send(
            {"org.kde.kwin.Scripting.loadScript", "string:/dev/null", "string:" + name});
        EXPECT_EQ(load.out.find("int32 -1"), std::string::npos) << name;
        taken.push_back(name);
    }
    ASSERT_EQ(write(held.input, "go\n", 3), 3);
    int status = 0;
    EXPECT_EQ(waitpid(held.pid, &status, 0), held.pid);
    held.pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << "kova's load was refused: " << status;
    session_program_stop(&held);
    EXPECT_EQ(run_as_session_user({kova_undeclared, "mail*", "/r"}, 2 * WAIT_MS).exit_code, 1);
    for (const std::string& name : taken)
        scripting_send({"org.kde.kwin.Scripting.unloadScript", "string:" + name});

    ASSERT_TRUE(kwin_bus_heard(&desktop, WAIT_MS));
    std::vector<std::string> names;
    for (const KwinBusCall& call : desktop.heard)
        if (call.member == "loadScript" && call.strings.size() == 2 &&
            call.strings[0] != "/dev/null")
            names.push_back(call.strings[1]);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(names[0], names[1]);
    for (const std::string& name : names) {
        EXPECT_EQ(name.size(), 37u) << name;
        EXPECT_EQ(name.rfind("kova-", 0), 0u) << name;
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 5), std::string::npos) << name;
    }
}

// Any client of the bus can have KWin run a script of its own, whose
// calls to kova come from KWin's connection as those of kova's script do.
// kova-test-forger does so for every connection that joins the bus, at
// once: its script offers kova a made-up window and claims its
// activation, in the calls' form with a secret and without. kova takes
// none of it: no FOCUS for the made-up window, and a check finds the real
// one, each time. The forger's calls reach kova's connections meanwhile.
TEST_F(KwinKova, ScriptsOfOtherClientsCannotSteerKova)
{
    ASSERT_TRUE(kwin_bus_heard(&desktop, WAIT_MS));
    desktop.heard.clear();
    SessionProgram forger;
    ASSERT_TRUE(session_program_start(
        &forger,
        {kwin_desktop_program(desktop, KOVA_TEST_FORGER_PATH, "kova-test-forger", false),
         desktop.runtime_dir},
        kwin_session_variables(desktop)));
    ASSERT_TRUE(session_program_await(&forger, "ready", WAIT_MS));
    struct {
        const char* what;
        std::vector<std::string> words;
        int exit_code;
        int runs;
    } rows[] = {
        {"the made-up window", {"forged*"}, 2, 30},
        {"a check for a real window", {"mail*", "/r"}, 1, 20},
    };
    int runs = 0;
    for (const auto& row : rows) {
        std::vector<std::string> argv = {kova_undeclared};
        argv.insert(argv.end(), row.words.begin(), row.words.end());
        int wrong = 0;
        for (int i = 0; i < row.runs; i++)
            wrong += run_as_session_user(argv, 2 * WAIT_MS).exit_code != row.exit_code;
        EXPECT_EQ(wrong, 0) << row.what << ": " << wrong << " of " << row.runs
                            << " runs did not answer " << row.exit_code;
        runs += row.runs;
    }
    session_program_stop(&forger);
    ASSERT_TRUE(kwin_bus_heard(&desktop, WAIT_MS));
    size_t lists = 0;
    for (const KwinBusCall& call : desktop.heard)
        lists += call.member == "List";
    EXPECT_GT(lists, size_t(runs)) << "no forged List was heard";
    Seen seen;
    ASSERT_TRUE(look(&seen));
    EXPECT_EQ(seen.active, TITLES[EDITOR]);
}

// Who may steer kova's script route: an unsandboxed program of the
// session's user reaches KWin's scripting (and so may have KWin run a
// script that calls kova) and kova's connection (which refuses it, as
// above); a sandboxed one, behind xdg-dbus-proxy with a sandbox's default
// filter, reaches neither: the proxy answers for them.
TEST_F(KwinKova, SandboxedProgramsReachNeitherKwinsScriptingNorKova)
{
    SandboxedBus sandbox;
    ASSERT_TRUE(sandboxed_bus_start(&sandbox, desktop.bus_address,
                                    desktop.runtime_dir + "/sandbox-bus",
                                    kwin_session_variables(desktop)));
    const std::vector<std::string> scripting = {
        "--dest", "org.kde.KWin", "--object-path", "/Scripting",
        "--method", "org.kde.kwin.Scripting.isScriptLoaded", "kova-none"};
    EXPECT_EQ(bus_call_on(desktop.bus_address, scripting).out, "(false,)\n")
        << "KWin's scripting, unsandboxed";
    ProgramRun sandboxed = bus_call_on(sandbox.address, scripting);
    EXPECT_NE(sandboxed.exit_code, 0) << "KWin's scripting, sandboxed";
    EXPECT_NE(sandboxed.err.find("ServiceUnknown"), std::string::npos) << sandboxed.err;

    // kova's connection, while kova waits for KWin's (stopped) List.
    ASSERT_TRUE(kwin_bus_heard(&desktop, WAIT_MS));
    desktop.heard.clear();
    ASSERT_EQ(kill(desktop.kwin.pid, SIGSTOP), 0);
    {
        Resume resume{desktop.kwin.pid};
        SessionProgram run;
        ASSERT_TRUE(session_program_start(&run, {"env", NO_COMPOSITOR, kova_undeclared, "mail*"},
                                          kwin_session_variables(desktop)));
        KwinBusCall load;
        EXPECT_TRUE(kwin_bus_call_await(&desktop, "loadScript", &load, WAIT_MS));
        const std::vector<std::string> list = {
            "--dest", load.sender, "--object-path", "/org/kova/KWinScript",
            "--method", "org.kova.KWinScript.List", "'" + GUESSED_SECRET + "'",
            "[<'Mail - Inbox'>]", "[<'{00000000-0000-0000-0000-000000000001} 1 n'>]"};
        struct {
            const char* what;
            const std::string& address;
            const char* error;
        } rows[] = {
            {"unsandboxed: kova refuses", desktop.bus_address, "AccessDenied"},
            {"sandboxed: the proxy hides kova", sandbox.address, "NameHasNoOwner"},
        };
        for (const auto& row : rows) {
            ProgramRun call = bus_call_on(row.address, list);
            EXPECT_NE(call.exit_code, 0) << row.what;
            EXPECT_NE(call.err.find(row.error), std::string::npos) << row.what << ": " << call.err;
        }
        session_program_stop(&run);
    }
    sandboxed_bus_stop(&sandbox);
}

// libkova2.so in regina as the session's user: the interpreter is no
// program a .desktop file names, so KOVA2 takes the script route.
TEST_F(KwinKova, Kova2InReginaTakesTheScriptRoute)
{
    std::string library = kwin_desktop_program(desktop, KOVA2_PATH, "libkova2.so", false);
    ASSERT_FALSE(library.empty());
    std::string script = desktop.directory + "/kova2-test.rexx";
    std::ofstream(script) << "/* kova2 on KWin */\n"
                          << "call RxFuncAdd 'KOVA2', 'kova2', 'KOVA2'\n"
                          << "say KOVA2('mail*', '/r') KOVA2('news*') KOVA2('*drafts')\n";
    ASSERT_EQ(chmod(script.c_str(), 0644), 0);
    ProgramRun run = run_as_session_user(
        {"env", "LD_LIBRARY_PATH=" + desktop.directory, "regina", script}, 2 * WAIT_MS);
    EXPECT_EQ(run.out, "READY: ERROR: FOCUS:\n") << run.err;
    EXPECT_EQ(run.exit_code, 0);
    Seen seen;
    ASSERT_TRUE(look(&seen));
    EXPECT_EQ(seen.active, TITLES[DRAFTS]);
}

// A desktop that refuses the grant, as a KWin of KDE Frameworks 6 with no
// menu file does (this KWin reads no .desktop file of the test's): the kova
// that a .desktop file names is offered no window management, so it takes
// the script route, FOCUS only once KWin made the window active (as a
// script of the test's own asks KWin from outside), or, with no bus for
// that route, ERROR within 3 s; never FOCUS otherwise.
TEST(KwinRefusedGrant, ScriptRouteOrErrorWithin3s)
{
    KwinDesktop desktop;
    ASSERT_TRUE(kwin_desktop_start(&desktop, false, true, false));
    use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
    std::string kova = kwin_desktop_program(desktop, KOVA_PATH, "kova", true);
    std::string kova_list_granted = kwin_desktop_program(desktop, KOVA_LIST_PATH, "kova-list", true);
    std::string plasma =
        kwin_desktop_program(desktop, KOVA_TEST_PLASMA_PATH, "kova-test-plasma", true);
    SessionProgram windows;
    ASSERT_TRUE(session_program_start(
        &windows,
        {kwin_desktop_program(desktop, KOVA_TEST_WL_PATH, "kova-test-wl", false), "kova-test",
         TITLES[INBOX], TITLES[EDITOR]},
        kwin_session_variables(desktop)));
    ASSERT_TRUE(session_program_await(&windows, "ready", START_MS));
    // Refused indeed: a client that its .desktop file names gets no
    // window management.
    Seen seen;
    EXPECT_FALSE(look(plasma, &seen)) << "KWin granted the window management";
    // kova-list, whose file names it, says so and lists through the script route.
    ProgramRun listed = kova_list_run(desktop, kova_list_granted, {"mail*"});
    KovaListOutput output;
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    ASSERT_TRUE(kova_list_read(listed.out, &output)) << listed.out;
    EXPECT_EQ(output.route.rfind("KWin script", 0), 0u) << output.route;
    EXPECT_NE(listed.out.find("/.local/share/applications/kova-list.desktop\nnames " +
                              kova_list_granted),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("and yet\nKWin did not grant it"), std::string::npos) << listed.out;
    EXPECT_EQ(kova_list_marked(output), TITLES[INBOX]) << listed.out;

    struct {
        const char* what;
        std::vector<std::string> words;  // for env: -u NAME, then kova's words
        int exit_code;
        Target active;  // afterwards
    } rows[] = {
        {"the script route", {kova, "mail*"}, 0, INBOX},
        {"a check", {kova, "mail*", "/r"}, 1, EDITOR},
        {"no match", {kova, "news*"}, 2, EDITOR},
        {"no bus for the script route", {"-u", "DBUS_SESSION_BUS_ADDRESS", kova, "mail*"}, 2,
         EDITOR},
    };
    for (const auto& row : rows) {
        std::string active;
        ASSERT_TRUE(kwin_active_window(&desktop, TITLES[EDITOR], &active)) << row.what;
        ASSERT_EQ(active, TITLES[EDITOR]) << row.what;
        std::vector<std::string> argv = {"env"};
        argv.insert(argv.end(), row.words.begin(), row.words.end());
        ProgramRun run = run_as_session_user(argv, 2 * WAIT_MS);
        EXPECT_EQ(run.exit_code, row.exit_code) << row.what;
        EXPECT_LT(run.elapsed_ms, 3000) << row.what;
        ASSERT_TRUE(kwin_active_window(&desktop, "", &active)) << row.what;
        EXPECT_EQ(active, TITLES[row.active]) << row.what;
    }
    expect_nothing_left(&desktop);
    session_program_stop(&windows);
    kwin_desktop_stop(&desktop);
}

// A KWin with Xwayland: an X11 window is activated through either route,
// which waits until KWin says its X server gave it the focus.
class KwinXwayland : public testing::Test {
protected:
    static inline KwinDesktop desktop{};
    static inline SessionProgram wayland_window{}, x_window{};
    static inline std::string kova, kova_undeclared, plasma;
    static inline bool started = false;

    static void SetUpTestSuite()
    {
        started = kwin_desktop_start(&desktop, true) && make_windows();
    }

    static void TearDownTestSuite()
    {
        session_program_stop(&x_window);
        session_program_stop(&wayland_window);
        kwin_desktop_stop(&desktop);
    }

    static bool make_windows()
    {
        use_wayland_session(desktop.runtime_dir, desktop.wayland_display, desktop.bus_address);
        kova = kwin_desktop_program(desktop, KOVA_PATH, "kova", true);
        kova_undeclared = kwin_desktop_program(desktop, KOVA_PATH, "kova-undeclared", false);
        plasma = kwin_desktop_program(desktop, KOVA_TEST_PLASMA_PATH, "kova-test-plasma", true);
        std::vector<std::string> x_variables = kwin_session_variables(desktop);
        x_variables.push_back("DISPLAY=" + desktop.x_display);
        bool made =
            !kova.empty() && !kova_undeclared.empty() && !plasma.empty() &&
            session_program_start(
                &wayland_window,
                {kwin_desktop_program(desktop, KOVA_TEST_WL_PATH, "kova-test-wl", false),
                 "kova-test", "Wayland - editor"},
                kwin_session_variables(desktop)) &&
            session_program_await(&wayland_window, "ready", START_MS) &&
            session_program_start(
                &x_window,
                {kwin_desktop_program(desktop, KOVA_TEST_X_PATH, "kova-test-x", false),
                 "windows", "X11 - terminal"},
                x_variables) &&
            session_program_await(&x_window, "ready", START_MS);
        Seen seen;
        for (int64_t deadline = now_ms() + START_MS; made && now_ms() < deadline;)
            if (look(plasma, &seen) && seen.titles.size() == 2)
                return true;
        fprintf(stderr, "KWin with Xwayland did not list the test's windows\n");
        return false;
    }

    void SetUp() override { ASSERT_TRUE(started) << "KWin with Xwayland did not start"; }

    void TearDown() override
    {
        if (started)
            expect_nothing_left(&desktop);
    }
};

TEST_F(KwinXwayland, XWindowThroughEitherRoute)
{
    struct {
        const char* before;  // made active first, from outside
        const char* pattern;
        const char* active;  // afterwards
    } rows[] = {
        {"Wayland - editor", "x11*", "X11 - terminal"},
        {"X11 - terminal", "wayland*", "Wayland - editor"},
        {"X11 - terminal", "x11*", "X11 - terminal"},
    };
    for (const std::string* program : {&kova, &kova_undeclared}) {
        for (const auto& row : rows) {
            std::string what = *program + " " + row.pattern;
            Seen seen;
            ASSERT_TRUE(look(plasma, &seen, {"activate", row.before})) << what;
            EXPECT_EQ(run_as_session_user({*program, row.pattern}, 2 * WAIT_MS).exit_code, 0)
                << what;
            ASSERT_TRUE(look(plasma, &seen));
            EXPECT_EQ(seen.active, row.active) << what;
        }
    }
}

}  // namespace
