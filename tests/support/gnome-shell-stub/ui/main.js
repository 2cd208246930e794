// GNOME Shell's ui/main.js as far as kova's extension imports it, for
// loading the extension outside the shell: nothing is activated here.
export function activateWindow() {}
