// gjs -m gnome_es_module_host.js EXTENSION_DIR STUB_DIR WORK_DIR: loads the
// ES-module variant of kova's extension outside GNOME Shell, as the shell
// 45 and later would, and enables it on the session bus. The shell's own
// modules (resource:///org/gnome/shell/...) are the stubs of STUB_DIR: the
// extension is copied into WORK_DIR with those imports pointing there.
// Owns the bus name invalid.kova.ModuleVariant, prints "ready", and runs
// until stdin ends.
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';

const [extensionDir, stubDir, workDir] = ARGV;
const decoder = new TextDecoder();
const [, source] = GLib.file_get_contents(`${extensionDir}/extension.js`);
const shellModules = 'resource:///org/gnome/shell/';
const loaded = decoder.decode(source).replaceAll(`'${shellModules}`, `'file://${stubDir}/`);
const copy = `${workDir}/extension.js`;
GLib.file_set_contents(copy, loaded);
const [, metadata] = GLib.file_get_contents(`${extensionDir}/metadata.json`);

const {default: KovaExtension} = await import(`file://${copy}`);
const extension = new KovaExtension(JSON.parse(decoder.decode(metadata)));
extension.enable();
Gio.DBus.session.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus', 'RequestName',
    new GLib.Variant('(su)', ['invalid.kova.ModuleVariant', 4]), null,
    Gio.DBusCallFlags.NONE, -1, null);
print('ready');

const loop = new GLib.MainLoop(null, false);
const input = new Gio.UnixInputStream({fd: 0, close_fd: false});
const drain = () => input.read_bytes_async(256, GLib.PRIORITY_DEFAULT, null, (stream, result) => {
    if (stream.read_bytes_finish(result).get_size() === 0)
        loop.quit();
    else
        drain();
});
drain();
loop.run();
extension.disable();
