// SPDX-License-Identifier: MIT
// kova-switch.js: the KWin script of kova's KDE script route, loaded once
// per request. kova puts the request's values before this text:
//   KOVA_BUS        kova's unique bus name, the one caller to answer
//   KOVA_PATH       the object kova exports there, KOVA_INTERFACE its interface
//   KOVA_SCRIPT     the name this script was loaded under
//   KOVA_SECRET     the request's secret, which every call to kova brings:
//                   kova answers no other script that KWin runs
//   KOVA_LINGER_MS  how long the script may stay loaded, whatever happens
// The script sends kova the Window List (List), gets back in the reply the
// internalId of the window to activate ("" for none), activates it, and
// tells kova (Activated) once KWin says that window is active. It unloads
// itself when done, or when KOVA_LINGER_MS have passed (kova went away
// before answering, or the window never became active).
(function () {
    "use strict";

    var unloaded = false;
    function unload() {
        if (unloaded)
            return;
        unloaded = true;
        callDBus("org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting",
                 "unloadScript", KOVA_SCRIPT);
    }
    var limit = new QTimer();
    limit.singleShot = true;
    limit.interval = KOVA_LINGER_MS;
    limit.timeout.connect(unload);
    limit.start();

    // Plasma 6 renamed the client calls to window ones.
    var plasma6 = typeof workspace.windowList === "function";
    function windows() {
        return plasma6 ? workspace.windowList() : workspace.clientList();
    }
    function active() {
        return plasma6 ? workspace.activeWindow : workspace.activeClient;
    }
    function activate(window) {
        if (plasma6)
            workspace.activeWindow = window;
        else
            workspace.activeClient = window;
    }
    var activated = plasma6 ? workspace.windowActivated : workspace.clientActivated;

    // The window's kind, as the letter of it in FLAGS, by the first of
    // its properties that holds: n normal window, d dialog, u utility,
    // b toolbar, e menu, p tooltip, o notification, l splash, k dock,
    // w the desktop, g drag image; none for a window with none of them
    // (an on-screen display, an applet's popup), which kova does not
    // offer. Normal windows, nearly all, ask one property.
    function kind(w) {
        return w.dialog ? "d" : w.utility ? "u" : w.toolbar ? "b" :
            w.menu || w.dropdownMenu || w.popupMenu || w.comboBox ? "e" :
            w.tooltip ? "p" : w.notification || w.criticalNotification ? "o" :
            w.splash ? "l" : w.dock ? "k" : w.desktopWindow ? "w" : w.dndIcon ? "g" : "";
    }

    // Creation order. Per window a title (cut at a NUL, which D-Bus
    // strings cannot hold) and "ID PID FLAGS": FLAGS the kind's letter,
    // t skips the task bar, s skips the switcher, m minimized, a active,
    // "-" for none.
    var list = windows();
    var current = active();
    var titles = [];
    var details = [];
    for (var i = 0; i < list.length; i++) {
        var w = list[i];
        titles.push(String(w.caption).split("\u0000")[0]);
        var flags = (w.normalWindow ? "n" : kind(w)) + (w.skipTaskbar ? "t" : "") +
            (w.skipSwitcher ? "s" : "") + (w.minimized ? "m" : "") + (w === current ? "a" : "");
        var pid = Number(w.pid) > 0 ? Math.floor(Number(w.pid)) : 0;
        details.push(String(w.internalId) + " " + pid + " " + (flags || "-"));
    }

    function switch_to(id) {
        if (typeof id !== "string" || id === "") {
            unload();
            return;
        }
        var target = null;
        var now = windows();
        for (var j = 0; j < now.length; j++)
            if (String(now[j].internalId) === id)
                target = now[j];
        if (target === null) {
            unload();
            return;
        }
        var told = false;
        function tell() {
            if (told)
                return;
            told = true;
            callDBus(KOVA_BUS, KOVA_PATH, KOVA_INTERFACE, "Activated", KOVA_SECRET, id);
            unload();
        }
        // An X11 window becomes active once its X server says it has the
        // focus, after the request.
        activated.connect(function (window) {
            if (window && String(window.internalId) === id)
                tell();
        });
        // KWin goes to the window's virtual desktop and un-minimizes it.
        activate(target);
        var after = active();
        if (after && String(after.internalId) === id)
            tell();
    }

    callDBus(KOVA_BUS, KOVA_PATH, KOVA_INTERFACE, "List", KOVA_SECRET, titles, details,
             switch_to);
})();
