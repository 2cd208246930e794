// The rule of docs/desktops.md ("Which windows are jumpable") as the tests
// state it, apart from the code: what a window is, in the rule's words,
// decides whether a task switcher offers it. And the EWMH window types,
// each by what EWMH says it is, for the tests that make a window of each,
// and what kova and kova-list say of such windows from outside.
#pragma once

#include <string>
#include <vector>

#include <xcb/xcb_ewmh.h>

#include "tests/support/kova_list_output.h"
#include "tests/support/run_program.h"

// What a window is, in the words of the rule.
enum RuleClass {
    APPLICATION_WINDOW,   // a normal window or a dialog, modal or not
    BELONGS_TO_ANOTHER,   // a palette, toolbar or menu of another window
    GOES_BY_ITSELF,       // a tooltip, notification, splash screen, drag image
    THE_DESKTOPS_OWN,     // a dock or panel, the desktop's background
};

// The rule: only an application's windows are jumpable, and of them only
// those that do not skip the task bar or the switcher.
inline bool rule_jumpable(RuleClass what, bool skips)
{
    return what == APPLICATION_WINDOW && !skips;
}

struct EwmhType {
    const char* name;  // EWMH's name after _NET_WM_WINDOW_TYPE_, lower case
    xcb_atom_t xcb_ewmh_connection_t::*atom;
    RuleClass what;    // what EWMH says a window of the type is
};

inline const EwmhType EWMH_TYPES[] = {
    {"normal", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_NORMAL, APPLICATION_WINDOW},
    {"dialog", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DIALOG, APPLICATION_WINDOW},
    {"utility", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_UTILITY, BELONGS_TO_ANOTHER},
    {"toolbar", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_TOOLBAR, BELONGS_TO_ANOTHER},
    {"menu", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_MENU, BELONGS_TO_ANOTHER},
    {"dropdown_menu", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
     BELONGS_TO_ANOTHER},
    {"popup_menu", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_POPUP_MENU, BELONGS_TO_ANOTHER},
    {"combo", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_COMBO, BELONGS_TO_ANOTHER},
    {"tooltip", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_TOOLTIP, GOES_BY_ITSELF},
    {"notification", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_NOTIFICATION,
     GOES_BY_ITSELF},
    {"splash", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_SPLASH, GOES_BY_ITSELF},
    {"dnd", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DND, GOES_BY_ITSELF},
    {"dock", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DOCK, THE_DESKTOPS_OWN},
    {"desktop", &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DESKTOP, THE_DESKTOPS_OWN},
};

// A window made for a check: its title, whether the rule says it is
// jumpable, and whether its desktop leaves it out of the list it gives.
struct RuleWindow {
    std::string title;
    bool jumpable;
    bool left_out = false;
};

// How a check runs kova and kova-list: as this process's own children by
// default, or as a desktop's session user.
using RuleRun = ProgramRun (*)(const std::vector<std::string>& argv);

// What kova and kova-list (at kova and kova_list) say of each window from
// outside, where they disagree with the rule: kova TITLE /r answers 1
// (READY) for a jumpable window and 2 for another, and kova-list lists the
// window once, in its jumpable column so, or not at all when the desktop
// left it out. "" when all agree.
inline std::string rule_disagreements(const char* kova, const char* kova_list,
                                      const std::vector<RuleWindow>& windows,
                                      RuleRun run = run_program)
{
    std::string wrong;
    ProgramRun listed = run({kova_list});
    KovaListOutput output;
    if (listed.exit_code != 0 || !kova_list_read(listed.out, &output))
        return "kova-list did not answer: " + listed.out + listed.err;
    for (const RuleWindow& window : windows) {
        ProgramRun check = run({kova, window.title, "/r"});
        if (check.exit_code != (window.jumpable ? 1 : 2))
            wrong += window.title + ": kova /r answered " + std::to_string(check.exit_code) + "\n";
        int shown = 0, agreeing = 0;
        for (const KovaListEntry& entry : output.entries)
            if (entry.title == window.title) {
                shown++;
                agreeing += entry.jumpable == window.jumpable;
            }
        if (window.left_out ? shown != 0 : shown != 1 || agreeing != 1)
            wrong += window.title + ": kova-list says otherwise\n";
    }
    return wrong.empty() ? "" : wrong + listed.out;
}
