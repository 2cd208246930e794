// GNOME Shell 45's extensions/extension.js as far as kova's extension
// imports it, for loading the extension outside the shell.
export class Extension {
    constructor(metadata) {
        this.metadata = metadata;
    }
}
