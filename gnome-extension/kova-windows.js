// SPDX-License-Identifier: MIT
// kova's view of GNOME Shell's windows: the one object that kova calls over
// the session bus, on the shell's own connection. The variants of each
// GNOME Shell generation (extension-43.js.in, extension-45.js.in) wrap this
// body; they bring Gio, GLib, Meta and Main into scope, and global is the
// shell's own.

const KOVA_OBJECT_PATH = '/invalid/kova/Windows';

// List: every window, oldest first (mutter's stable sequence, which never
// changes for a window and grows with each new one), as JSON text: an
// array of
//   [id, title, pid, minimized, skip-taskbar, type, focused];
// pid 0 when unknown. JSON text and not D-Bus structs, because gjs packs a
// GVariant of a hundred such structs in about 2.5 ms, and JSON.stringify
// writes them in a fiftieth of that. Each field read costs a call into
// mutter per window, so the list holds only what kova decides by: not the
// window's workspace (Activate goes there), whose reads took nearly a third
// of a List of a hundred windows.
// Activate: true once the focus is on the window of that id, or on a
// dialog of it that mutter focused instead, with the shell settled (see
// kovaSettled); false when there is no such window, the shell did not
// settle within KOVA_SETTLE_WAIT_MS, or the focus did not get there within
// KOVA_ACTIVATE_WAIT_MS of the activation.
const KOVA_INTERFACE_XML = `<node>
  <interface name="invalid.kova.Windows">
    <method name="List">
      <arg type="s" direction="out" name="windows"/>
    </method>
    <method name="Activate">
      <arg type="u" direction="in" name="id"/>
      <arg type="b" direction="out" name="focused"/>
    </method>
  </interface>
</node>`;

const KOVA_SETTLE_WAIT_MS = 1000;
const KOVA_ACTIVATE_WAIT_MS = 1000;

const KOVA_WINDOW_TYPES = new Map([
    [Meta.WindowType.NORMAL, 'normal'],
    [Meta.WindowType.DESKTOP, 'desktop'],
    [Meta.WindowType.DOCK, 'dock'],
    [Meta.WindowType.DIALOG, 'dialog'],
    [Meta.WindowType.MODAL_DIALOG, 'modal-dialog'],
    [Meta.WindowType.TOOLBAR, 'toolbar'],
    [Meta.WindowType.MENU, 'menu'],
    [Meta.WindowType.UTILITY, 'utility'],
    [Meta.WindowType.SPLASHSCREEN, 'splashscreen'],
    [Meta.WindowType.DROPDOWN_MENU, 'dropdown-menu'],
    [Meta.WindowType.POPUP_MENU, 'popup-menu'],
    [Meta.WindowType.TOOLTIP, 'tooltip'],
    [Meta.WindowType.NOTIFICATION, 'notification'],
    [Meta.WindowType.COMBO, 'combo'],
    [Meta.WindowType.DND, 'dnd'],
    [Meta.WindowType.OVERRIDE_OTHER, 'override-other'],
]);

// The focus is on window, or on a transient of it (a modal dialog that
// mutter focuses in its place).
function kovaFocusHolds(focus, window) {
    for (let held = focus; held; held = held.get_transient_for()) {
        if (held === window)
            return true;
    }
    return false;
}

// No overview on the screen or going, and nothing holds the stage's grab.
// Only then is a focus given one that stays: mutter queues the focus for a
// window mapped under a grab (the overview's, say) and gives it that
// window as the grab ends (in its notify::is-grabbed handler, connected
// before any of the shell's); the overview's hidden comes before it lets
// its grab go.
function kovaSettled() {
    return !Main.overview.visible && !global.stage.is_grabbed;
}

// mutter's laters: global.compositor's from GNOME Shell 44 on, the ones
// of Meta itself in 43.
function kovaLaters() {
    return global.compositor?.get_laters() ?? {
        add: (when, callback) => Meta.later_add(when, callback),
        remove: id => Meta.later_remove(id),
    };
}

// [sequence, window] of every window, oldest first: each sequence asked
// once, not in every comparison of the sort.
function kovaWindowsInOrder() {
    return global.display.list_all_windows()
        .map(window => [window.get_stable_sequence(), window])
        .sort((a, b) => a[0] - b[0]);
}

class KovaWindows {
    constructor() {
        this._exported = null;
        this._pending = new Set();
    }

    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(KOVA_INTERFACE_XML, this);
        this._exported.export(Gio.DBus.session, KOVA_OBJECT_PATH);
    }

    disable() {
        for (const finish of [...this._pending])
            finish(false);
        this._exported.unexport();
        this._exported = null;
    }

    List() {
        const focus = global.display.focus_window;
        return JSON.stringify(kovaWindowsInOrder().map(([sequence, window]) => [
            sequence,
            window.get_title() ?? '',
            Math.max(window.get_pid(), 0),
            window.minimized,
            window.is_skip_taskbar(),
            KOVA_WINDOW_TYPES.get(window.get_window_type()) ?? 'other',
            window === focus,
        ]));
    }

    // Answers once the focus moved there: mutter focuses a window a moment
    // after the request, which the list alone would not show. With the
    // overview shown, or the stage grabbed otherwise, the overview is
    // hidden first and the window activated only once the shell has
    // settled (the overview's hidden, the stage's notify::is-grabbed): a
    // focus given before would be taken again as the grab ends.
    // Main.activateWindow hides the overview only after activating.
    //
    // Once settled so, it activates at mutter's next stage update, in a
    // before-redraw later. mutter shows a window for the first time only
    // at a stage update, in its calc-showing later (which runs before that
    // one), and focuses it there if it takes the focus on map, over any
    // window activated before; a window that a client mapped under the
    // overview may still be waiting for that as the grab ends. Settled at
    // the call, the window is activated at once: a window mapped within a
    // frame before could still take the focus so, but waiting for the
    // update would cost every activation a frame.
    ActivateAsync([id], invocation) {
        const window = global.display.list_all_windows()
            .find(w => w.get_stable_sequence() === id);
        const display = global.display;
        if (!window || (kovaSettled() && kovaFocusHolds(display.focus_window, window))) {
            invocation.return_value(new GLib.Variant('(b)', [Boolean(window)]));
            return;
        }
        let focusHandler = 0, goneHandler = 0, hiddenHandler = 0, grabHandler = 0;
        let timeout = 0, later = 0, answered = false;
        const laters = kovaLaters();
        const stopWaiting = () => {
            if (hiddenHandler)
                Main.overview.disconnect(hiddenHandler);
            if (grabHandler)
                global.stage.disconnect(grabHandler);
            if (later)
                laters.remove(later);
            if (timeout)
                GLib.source_remove(timeout);
            hiddenHandler = grabHandler = later = timeout = 0;
        };
        const finish = focused => {
            if (answered)
                return;
            answered = true;
            this._pending.delete(finish);
            stopWaiting();
            if (focusHandler)
                display.disconnect(focusHandler);
            window.disconnect(goneHandler);
            invocation.return_value(new GLib.Variant('(b)', [focused]));
        };
        const bound = ms => {
            timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, () => {
                timeout = 0;
                finish(false);
                return GLib.SOURCE_REMOVE;
            });
        };
        // At once, or as the later: unless the stage was grabbed again
        // meanwhile, whose end brings another.
        const activate = () => {
            later = 0;
            if (answered || focusHandler || !kovaSettled())
                return GLib.SOURCE_REMOVE;
            stopWaiting();
            bound(KOVA_ACTIVATE_WAIT_MS);
            focusHandler = display.connect('notify::focus-window', () => {
                if (kovaFocusHolds(display.focus_window, window))
                    finish(true);
            });
            Main.activateWindow(window);
            // Settled with the focus there already: no change to wait for.
            if (kovaFocusHolds(display.focus_window, window))
                finish(true);
            return GLib.SOURCE_REMOVE;
        };
        const whenSettled = () => {
            if (!answered && !later && kovaSettled())
                later = laters.add(Meta.LaterType.BEFORE_REDRAW, activate);
        };
        this._pending.add(finish);
        goneHandler = window.connect('unmanaged', () => finish(false));
        if (kovaSettled()) {
            activate();
            return;
        }
        hiddenHandler = Main.overview.connect('hidden', whenSettled);
        grabHandler = global.stage.connect('notify::is-grabbed', whenSettled);
        bound(KOVA_SETTLE_WAIT_MS);
        Main.overview.hide();
    }
}
