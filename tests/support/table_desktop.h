// The desktops that the tests of every desktop (e2e/kova_every_desktop_test)
// run on, one row each: how to start one with the table's windows, bring
// it back to the state each test starts from, read its focus from outside
// kova, run kova and kova-list on it as its session runs them, and which
// process to stop so that it stops answering. A desktop serving several
// routes (sway's IPC and foreign-toplevel, KWin's native and script ones)
// is a row for each, on one desktop that the rows share.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

// The table's windows, made in this order on every desktop.
enum TableWindow { TABLE_INBOX, TABLE_DRAFTS, TABLE_EDITOR, TABLE_HIDDEN, TABLE_WINDOWS };
extern const char* const TABLE_TITLES[TABLE_WINDOWS];

enum TableStart {
    TABLE_STARTED,
    TABLE_START_FAILED,
    TABLE_NOT_HERE,  // this release has no such desktop, or it does not run headless
};

// A window a desktop has besides the table's, for what that desktop alone
// offers (another workspace, an Xwayland window, a window a task switcher
// does not offer), and what kova-list and kova do with the words that
// match it: a row of its own after the table's rows.
struct TableExtra {
    const char* what;                // the row's name
    std::string title;               // as kova-list shows it
    std::vector<std::string> words;  // that match it before the table's windows
    bool marked;   // kova-list marks it and kova focuses it; else none, 2, the Editor kept
    bool visible;  // as kova-list calls it
    // A window that would change the table's rows (the window of an
    // ancestor of kova's, which "*" matches) is made for its row alone:
    // made(true) makes it, made(false) takes it away again; nullptr for
    // one the desktop's start makes with the table's.
    bool (*made)(bool make);
};

struct TableDesktop {
    const char* name;  // in the test names; starts with its suite's word
    // Starts the desktop and makes the table's windows there; a desktop a
    // row before started is kept. *why says what failed.
    TableStart (*start)(std::string* why);
    void (*stop)();
    // The state each test starts from: the Drafts focused before the
    // Editor, which has the focus; the Hidden one hidden where the desktop
    // hides windows. false when the desktop does not get there.
    bool (*reset)();
    // The title of the window the desktop says has the focus; "" for none.
    std::string (*focused)();
    // kova (list false) or kova-list with words, as the session runs them,
    // killed after timeout_ms.
    ProgramRun (*run)(bool list, const std::vector<std::string>& words, int timeout_ms);
    // The process that, stopped, stops the desktop answering kova; what
    // the row watches on the desktop is taken in first.
    pid_t (*to_stop)();
    // How kova-list's first line begins, without "desktop: ".
    std::string (*route)();
    bool hides;           // the Hidden one is hidden (minimized, or sway's scratchpad)
    bool hidden_visible;  // kova-list calls it visible all the same: the route cannot tell
    // What is amiss in the row's listing beyond what every row checks:
    // what it lacks that its route says, or says that its route does not
    // ("" nothing); nullptr when there is nothing more to check.
    std::string (*listing_amiss)(const std::string& out);
    // What a run on the stopped desktop left behind ("" nothing); nullptr
    // when there is nothing a run could leave.
    std::string (*left_behind)();
    std::vector<TableExtra> extras;  // in the order their rows run
};

// Each suite's rows, in the test names' order.
std::vector<const TableDesktop*> x11_table_desktops();
std::vector<const TableDesktop*> sway_table_desktops();  // sway's routes, then wlroots'
std::vector<const TableDesktop*> kwin_table_desktops();
std::vector<const TableDesktop*> gnome_table_desktops();
