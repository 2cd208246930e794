// kova-test@kova.invalid: what the GNOME Shell tests do to the desktop
// that no client may, on the test's own headless shell only. Each method
// acts and answers at once, but AwaitSettled; the tests read the outcome
// back through kova's own extension's List, and a window's workspace,
// which that list does not hold, here. The variants of each GNOME Shell
// generation (extension-43.js.in, extension-45.js.in) wrap this body; they
// bring Clutter, Gio, GLib and Main into scope.
//
// With KOVA_TEST_OVERVIEW=shown in the shell's environment the overview
// is shown once the shell has started, as GNOME Shell 40 and later do at
// login (the headless shell of some releases does not): windows made then
// are mapped while the overview holds the stage's grab.

const TEST_INTERFACE_XML = `<node>
  <interface name="invalid.kova.Test">
    <method name="Focus">
      <arg type="s" direction="in" name="title"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="Minimize">
      <arg type="s" direction="in" name="title"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="MoveToWorkspace">
      <arg type="s" direction="in" name="title"/>
      <arg type="i" direction="in" name="workspace"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="ShowWorkspace">
      <arg type="i" direction="in" name="workspace"/>
      <arg type="b" direction="out" name="found"/>
    </method>
    <method name="ActiveWorkspace">
      <arg type="i" direction="out" name="workspace"/>
    </method>
    <method name="WorkspaceOf">
      <arg type="s" direction="in" name="title"/>
      <arg type="i" direction="out" name="workspace"/>
    </method>
    <method name="FocusedTitle">
      <arg type="s" direction="out" name="title"/>
    </method>
    <method name="ShowOverview">
      <arg type="b" direction="out" name="shown"/>
    </method>
    <method name="HideOverview">
      <arg type="b" direction="out" name="hiding"/>
    </method>
    <method name="HoldGrab">
      <arg type="b" direction="in" name="hold"/>
      <arg type="b" direction="out" name="grabbed"/>
    </method>
    <method name="OverviewShown">
      <arg type="b" direction="out" name="shown"/>
    </method>
    <method name="AwaitSettled">
      <arg type="i" direction="in" name="timeout_ms"/>
      <arg type="b" direction="out" name="settled"/>
    </method>
  </interface>
</node>`;

function windowTitled(title) {
    return global.display.list_all_windows().find(w => w.get_title() === title) ?? null;
}

// No overview on the screen, none coming or going, and nothing holding the
// stage's grab (mutter hands a focus it queued meanwhile on as it ends).
// GNOME Shell 43's stage has no is-grabbed: there the overview alone.
function settled() {
    return !Main.overview.visible && !global.stage.is_grabbed;
}

class KovaTest {
    constructor() {
        this._exported = null;
        this._startup = 0;
        this._pending = new Set();
        this._grab = null;
    }

    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(TEST_INTERFACE_XML, this);
        this._exported.export(Gio.DBus.session, '/invalid/kova/Test');
        if (GLib.getenv('KOVA_TEST_OVERVIEW') !== 'shown')
            return;
        if (!Main.layoutManager._startingUp)
            Main.overview.show();
        else
            this._startup = Main.layoutManager.connect('startup-complete', () => Main.overview.show());
    }

    disable() {
        for (const finish of [...this._pending])
            finish(false);
        this.HoldGrab(false);
        if (this._startup)
            Main.layoutManager.disconnect(this._startup);
        this._startup = 0;
        this._exported.unexport();
        this._exported = null;
    }

    Focus(title) {
        const window = windowTitled(title);
        if (window)
            window.activate(global.get_current_time());
        return window !== null;
    }

    Minimize(title) {
        const window = windowTitled(title);
        if (window)
            window.minimize();
        return window !== null;
    }

    MoveToWorkspace(title, index) {
        const window = windowTitled(title);
        if (window)
            window.change_workspace_by_index(index, false);
        return window !== null;
    }

    ShowWorkspace(index) {
        const workspace = global.workspace_manager.get_workspace_by_index(index);
        if (workspace)
            workspace.activate(global.get_current_time());
        return workspace !== null;
    }

    ActiveWorkspace() {
        return global.workspace_manager.get_active_workspace_index();
    }

    // The index of the window's workspace; -1 for a window on all of them
    // or on none, -2 when there is no such window.
    WorkspaceOf(title) {
        const window = windowTitled(title);
        if (!window)
            return -2;
        const workspace = window.is_on_all_workspaces() ? null : window.get_workspace();
        return workspace ? workspace.index() : -1;
    }

    // The title of the window with the focus; "" when none has it.
    FocusedTitle() {
        return global.display.focus_window?.get_title() ?? '';
    }

    // Shows the overview; true once it is on its way.
    ShowOverview() {
        Main.overview.show();
        return Main.overview.visible;
    }

    // Hides the overview (AwaitSettled tells when it has gone); true.
    HideOverview() {
        Main.overview.hide();
        return true;
    }

    OverviewShown() {
        return Main.overview.visible;
    }

    // A modal grab of the stage held (as an open menu or dialog holds
    // one) or let go; whether the stage is grabbed now.
    HoldGrab(hold) {
        if (hold && !this._grab) {
            const actor = new Clutter.Actor({reactive: true});
            Main.uiGroup.add_child(actor);
            this._grab = [actor, Main.pushModal(actor)];
        } else if (!hold && this._grab) {
            const [actor, grab] = this._grab;
            this._grab = null;
            Main.popModal(grab);
            actor.destroy();
        }
        return global.stage.is_grabbed;
    }

    // true once settled() holds, at once when it does; false when it did
    // not within timeout_ms.
    AwaitSettledAsync([timeoutMs], invocation) {
        if (settled()) {
            invocation.return_value(new GLib.Variant('(b)', [true]));
            return;
        }
        let hidden = 0, grab = 0, timeout = 0;
        const finish = done => {
            this._pending.delete(finish);
            Main.overview.disconnect(hidden);
            global.stage.disconnect(grab);
            if (timeout)
                GLib.source_remove(timeout);
            invocation.return_value(new GLib.Variant('(b)', [done]));
        };
        const check = () => {
            if (settled())
                finish(true);
        };
        this._pending.add(finish);
        hidden = Main.overview.connect('hidden', check);
        grab = global.stage.connect('notify::is-grabbed', check);
        timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.max(timeoutMs, 0), () => {
            timeout = 0;
            finish(false);
            return GLib.SOURCE_REMOVE;
        });
    }
}
