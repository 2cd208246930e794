// The X11 routes' names, and each reason with the user's next step.
#include "platform/backends/x11/x11_texts.h"

const RouteText X11_ROUTE = {"X11", {"DISPLAY"}, true, nullptr};
// _NET_CLIENT_LIST of an EWMH window manager
const RouteText X11_EWMH_ROUTE = {"X11, EWMH window manager", {"DISPLAY"}, true, nullptr};
// The case read_icccm_set marks LIST_ICCCM: at least one child of the root, or a window one level
// inside a frame, has a WM_STATE of normal or iconic.
const RouteText X11_ICCCM_ROUTE = {
    "X11, window manager without EWMH (the windows it marks with WM_STATE)", {"DISPLAY"}, true,
    nullptr};
// The case it marks LIST_BARE: no window had such a state, so the viewable input-output children
// of the root that are not override-redirect stand in for clients.
const RouteText X11_BARE_ROUTE = {
    "X11, no window manager (the mapped top-level windows with a title)", {"DISPLAY"}, true,
    nullptr};

// No server answered here, so there is no reason to quote, unlike in X11_REFUSED.
const StepText X11_UNREACHABLE = {
    "kova-list: no X server takes a connection at DISPLAY={DISPLAY}.\n"
    "  Check DISPLAY: it names the X server of your session (ssh -X sets it for a\n"
    "  forwarded one).\n",
    false,
};

// The quoted words are the server's own, as x11_setup_handshake copied them. That copy can be
// empty, since a refusal whose reason cannot be read still counts as one.
const StepText X11_REFUSED = {
    "kova-list: the X server at DISPLAY={DISPLAY} refused kova's connection, saying\n"
    "\"{error:nothing}\". It asks for a cookie that kova did not have.\n"
    "  kova reads the cookie from the file that XAUTHORITY names ({XAUTHORITY}),\n"
    "  else from ~/.Xauthority; `xauth list` shows what is there.\n",
    false,
};

// The file system spent the request's time itself.
const StepText X11_AUTHORITY_STALLED = {
    "kova-list: the X authority file, which holds the cookie for DISPLAY={DISPLAY},\n"
    "could not be read in time: its file system did not answer within the request's\n"
    "2.5 s (the file that XAUTHORITY names ({XAUTHORITY}), else ~/.Xauthority).\n"
    "  A home on NFS or sshfs whose server stopped answering does this. kova answers\n"
    "  ERROR (exit status 2) there too, within 3 s; a program that calls KOVA2 gets\n"
    "  ERROR at once while that read is still under way. Try again once the file\n"
    "  system answers.\n",
    true,
};
