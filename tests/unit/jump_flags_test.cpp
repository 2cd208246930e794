// Whether a task switcher offers a window, from made-up atom numbers: no X
// server, only an xcb_ewmh_connection_t whose atoms are distinct numbers.
// Each type's answer is the rule's (tests/support/jump_rule.h) for what
// EWMH says the type is.
#include <gtest/gtest.h>

#include <vector>

#include "platform/backends/x11/jump_flags.h"
#include "platform/interface/switch_list.h"
#include "tests/support/jump_rule.h"

namespace {

// Checks what jump_flags answers for a window's list of state atoms and list of type atoms. Rows
// name atoms by pointer to member, so they can be written before any atom has a number;
// made_up_atoms then gives out the numbers, atoms_of turns a row's names into them, and
// expect_rows makes the call and compares. The tests take each type with and without skip taskbar,
// then several types in one list, then the states.
typedef xcb_atom_t xcb_ewmh_connection_t::*EwmhAtom;

// An atom missing from this table and from STATES would stay 0 in the made-up connection and be
// equal to any other missing one, so a type used in a row has to be listed.
const EwmhAtom WINDOW_TYPES[] = {
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DESKTOP,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DOCK,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_TOOLBAR,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_MENU,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_UTILITY,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_SPLASH,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DIALOG,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DROPDOWN_MENU,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_POPUP_MENU,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_TOOLTIP,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_NOTIFICATION,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_COMBO,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_DND,
    &xcb_ewmh_connection_t::_NET_WM_WINDOW_TYPE_NORMAL,
};

const EwmhAtom STATES[] = {
    &xcb_ewmh_connection_t::_NET_WM_STATE_MODAL,
    &xcb_ewmh_connection_t::_NET_WM_STATE_STICKY,
    &xcb_ewmh_connection_t::_NET_WM_STATE_MAXIMIZED_VERT,
    &xcb_ewmh_connection_t::_NET_WM_STATE_MAXIMIZED_HORZ,
    &xcb_ewmh_connection_t::_NET_WM_STATE_SHADED,
    &xcb_ewmh_connection_t::_NET_WM_STATE_SKIP_TASKBAR,
    &xcb_ewmh_connection_t::_NET_WM_STATE_SKIP_PAGER,
    &xcb_ewmh_connection_t::_NET_WM_STATE_HIDDEN,
    &xcb_ewmh_connection_t::_NET_WM_STATE_FULLSCREEN,
    &xcb_ewmh_connection_t::_NET_WM_STATE_ABOVE,
    &xcb_ewmh_connection_t::_NET_WM_STATE_BELOW,
    &xcb_ewmh_connection_t::_NET_WM_STATE_DEMANDS_ATTENTION,
};

// Atoms no EWMH name was given; distinct from all of the above.
constexpr xcb_atom_t UNKNOWN_1 = 9001, UNKNOWN_2 = 9002;

// Numbers run on from one table to the next: the 14 types get 500 to 513 and the 12 states 514 to
// 525, well below the unknown atoms at 9001 and 9002. The result is the same on every call.
xcb_ewmh_connection_t made_up_atoms()
{
    xcb_ewmh_connection_t ewmh{};
    xcb_atom_t next = 500;
    for (EwmhAtom atom : WINDOW_TYPES)
        ewmh.*atom = next++;
    for (EwmhAtom atom : STATES)
        ewmh.*atom = next++;
    return ewmh;
}

// A property entry: an EWMH atom by name, or a raw number when atom is null.
struct Entry {
    // When this is set, raw is ignored.
    EwmhAtom atom;
    xcb_atom_t raw;
};

Entry of(EwmhAtom atom)
{
    return {atom, 0};
}

Entry raw(xcb_atom_t number)
{
    return {nullptr, number};
}

// The lists stand in the order jump_flags takes them, states before types.
struct JumpRow {
    std::vector<Entry> states;
    std::vector<Entry> types;
    uint32_t expected;
    const char* shows;
};

// Keeps the order of the entries, which matters because the first known type decides. An empty
// list gives an empty vector, passed on with a count of 0.
std::vector<xcb_atom_t> atoms_of(const xcb_ewmh_connection_t& ewmh,
                                 const std::vector<Entry>& entries)
{
    std::vector<xcb_atom_t> atoms;
    for (const Entry& entry : entries)
        atoms.push_back(entry.atom ? ewmh.*entry.atom : entry.raw);
    return atoms;
}

void expect_rows(const std::vector<JumpRow>& rows)
{
    xcb_ewmh_connection_t ewmh = made_up_atoms();
    for (const JumpRow& row : rows) {
        std::vector<xcb_atom_t> states = atoms_of(ewmh, row.states);
        std::vector<xcb_atom_t> types = atoms_of(ewmh, row.types);
        // Compares the whole returned value with SWL_JUMPABLE or SWL_NOTJUMPABLE, not just one bit
        // of it.
        EXPECT_EQ(jump_flags(&ewmh, states.data(), uint32_t(states.size()),
                             types.data(), uint32_t(types.size())),
                  row.expected)
            << row.shows;
    }
}

using C = xcb_ewmh_connection_t;
constexpr uint32_t YES = SWL_JUMPABLE, NO = SWL_NOTJUMPABLE;

// Every EWMH type, alone and with _NET_WM_STATE_SKIP_TASKBAR, as the rule
// says of what the type is.
TEST(JumpFlags, EachWindowTypeByTheRule)
{
    // Here the expected value is worked out by rule_jumpable from what the type is, not written
    // out by hand. Each pass hands expect_rows a table of one row, so a type is tried twice,
    // without and with skip taskbar.
    for (const EwmhType& type : EWMH_TYPES)
        for (bool skips : {false, true})
            expect_rows({
                {skips ? std::vector<Entry>{of(&C::_NET_WM_STATE_SKIP_TASKBAR)}
                       : std::vector<Entry>{},
                 {of(type.atom)}, rule_jumpable(type.what, skips) ? YES : NO,
                 type.name},
            });
}

// Unknown atoms are passed over until a known type turns up, and later ones no longer count: for
// 9001, dialog (506), desktop (500) the dialog answers YES, though a desktop alone would be NO.
// Dock and normal are tried both ways round to show that position decides, not a ranking of types.
// With no known type at all the window counts as normal.
TEST(JumpFlags, FirstKnownTypeWins)
{
    expect_rows({
        {{}, {}, YES, "no type is a normal window"},
        {{},
         {of(&C::_NET_WM_WINDOW_TYPE_DOCK), of(&C::_NET_WM_WINDOW_TYPE_NORMAL)},
         NO, "dock listed before normal"},
        {{},
         {of(&C::_NET_WM_WINDOW_TYPE_NORMAL), of(&C::_NET_WM_WINDOW_TYPE_DOCK)},
         YES, "normal listed before dock"},
        {{}, {raw(UNKNOWN_1)}, YES, "an unknown type alone is normal"},
        {{}, {raw(UNKNOWN_1), raw(UNKNOWN_2)}, YES, "only unknown types"},
        {{}, {raw(UNKNOWN_1), of(&C::_NET_WM_WINDOW_TYPE_SPLASH)}, NO,
         "an unknown type before splash is skipped"},
        {{},
         {raw(UNKNOWN_1), of(&C::_NET_WM_WINDOW_TYPE_DIALOG),
          of(&C::_NET_WM_WINDOW_TYPE_DESKTOP)},
         YES, "unknown, then dialog, then desktop"},
        {{}, {of(&C::_NET_WM_STATE_SKIP_TASKBAR)}, YES,
         "a state atom in the type list is no type"},
    });
}

// Of the states tried here only skip taskbar turns a window away, and it has to be found anywhere
// in the list: sticky (515) before it (519) changes nothing. Hidden leaves the answer to the type,
// so a hidden normal window is YES and a hidden dock NO.
TEST(JumpFlags, States)
{
    expect_rows({
        {{of(&C::_NET_WM_STATE_SKIP_TASKBAR)}, {}, NO, "skip taskbar"},
        {{of(&C::_NET_WM_STATE_STICKY), of(&C::_NET_WM_STATE_SKIP_TASKBAR)},
         {}, NO, "skip taskbar after another state"},
        {{of(&C::_NET_WM_STATE_SKIP_TASKBAR)},
         {of(&C::_NET_WM_WINDOW_TYPE_NORMAL)}, NO,
         "skip taskbar on a normal window"},
        {{of(&C::_NET_WM_STATE_SKIP_PAGER)}, {}, YES, "skip pager only"},
        {{of(&C::_NET_WM_STATE_HIDDEN)}, {}, YES, "hidden stays jumpable"},
        {{of(&C::_NET_WM_STATE_HIDDEN)}, {of(&C::_NET_WM_WINDOW_TYPE_NORMAL)},
         YES, "hidden normal window"},
        {{of(&C::_NET_WM_STATE_HIDDEN)}, {of(&C::_NET_WM_WINDOW_TYPE_DOCK)},
         NO, "hidden dock: the type decides"},
        {{raw(UNKNOWN_1)}, {}, YES, "unknown state"},
        {{of(&C::_NET_WM_WINDOW_TYPE_DOCK)}, {}, YES,
         "a type atom in the state list is no state"},
    });
}

}  // namespace
