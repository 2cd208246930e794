// kova-test@kova.invalid: what the GNOME Shell tests do to the desktop
// that no client may, on the test's own headless shell only (GNOME Shell
// 43 and 44). Each method acts and answers at once; the tests read the
// outcome back through kova's own extension's List, and a window's
// workspace, which that list does not hold, here.
'use strict';

const {Gio} = imports.gi;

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
  </interface>
</node>`;

function windowTitled(title) {
    return global.display.list_all_windows().find(w => w.get_title() === title) ?? null;
}

class KovaTest {
    enable() {
        this._exported = Gio.DBusExportedObject.wrapJSObject(TEST_INTERFACE_XML, this);
        this._exported.export(Gio.DBus.session, '/invalid/kova/Test');
    }

    disable() {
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
}

function init() {
    return new KovaTest();
}
