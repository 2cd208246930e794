// Asking GNOME Shell about kova's extension: its info dictionary and the
// shell's version, read into the request's report.
#include "platform/backends/gnome/gnome_extension_state.h"

#include <cstring>

#include <systemd/sd-bus.h>

#include "platform/backends/gnome/gnome_texts.h"
#include "platform/shared/dbus/session_bus.h"

namespace {

const char UUID[] = "kova@kova.invalid";

// ExtensionState of GNOME Shell's js/misc/extensionUtils.js (43) and
// extensions/extension.js (45 on); the other values (disabled, initialized,
// downloading, and the two transitions) all leave kova without a list.
constexpr int STATE_ENABLED = 1;
constexpr int STATE_ERROR = 3;
constexpr int STATE_OUT_OF_DATE = 4;
constexpr int STATE_UNINSTALLED = 99;

const StepText* step_of_state(int state)
{
    switch (state) {
    case 0:  // no state in the reply: the shell does not know the extension
    case STATE_UNINSTALLED:
        return &GNOME_EXTENSION_UNKNOWN;
    case STATE_ENABLED:
        return &GNOME_EXTENSION_SILENT;
    case STATE_ERROR:
        return &GNOME_EXTENSION_ERROR;
    case STATE_OUT_OF_DATE:
        return &GNOME_EXTENSION_OUT_OF_DATE;
    default:
        return &GNOME_EXTENSION_DISABLED;
    }
}

// A call of the shell with two string arguments (the second may be
// nullptr); its method return, or nullptr.
sd_bus_message* call_shell(SessionBus* bus, const char* shell, const char* path,
                           const char* interface, const char* member, const char* first,
                           const char* second, int64_t deadline_ms)
{
    sd_bus_message* call = nullptr;
    bool made = sd_bus_message_new_method_call(bus->sd, &call, shell, path, interface, member) >= 0 &&
        sd_bus_message_append(call, "s", first) >= 0 &&
        (!second || sd_bus_message_append(call, "s", second) >= 0);
    sd_bus_message* reply = made ? session_bus_call(bus, call, deadline_ms) : nullptr;
    sd_bus_message_unref(call);
    return reply;
}

// The a{sv} of GetExtensionInfo: its state, path and error; false when
// the reply is not such a dictionary.
bool info_read(sd_bus_message* reply, int* state, DesktopReport* report)
{
    if (sd_bus_message_enter_container(reply, 'a', "{sv}") <= 0)
        return false;
    int entered;
    while ((entered = sd_bus_message_enter_container(reply, 'e', "sv")) > 0) {
        const char* key = nullptr;
        const char* text = nullptr;
        double number = 0;
        int read = sd_bus_message_read_basic(reply, 's', &key);
        if (read > 0 && strcmp(key, "state") == 0) {
            read = sd_bus_message_read(reply, "v", "d", &number);
            *state = int(number);
        } else if (read > 0 && strcmp(key, "path") == 0) {
            read = sd_bus_message_read(reply, "v", "s", &text);
            report_text(report->detail, text);
        } else if (read > 0 && strcmp(key, "error") == 0) {
            read = sd_bus_message_read(reply, "v", "s", &text);
            report_text(report->error, text);
        } else if (read > 0) {
            read = sd_bus_message_skip(reply, "v");
        }
        if (read <= 0 || sd_bus_message_exit_container(reply) < 0)
            return false;
    }
    return entered == 0;
}

}  // namespace

void gnome_extension_state_read(SessionBus* bus, const char* shell, int64_t deadline_ms,
                                DesktopReport* report)
{
    int state = 0;
    sd_bus_message* info = call_shell(bus, shell, "/org/gnome/Shell", "org.gnome.Shell.Extensions",
                                      "GetExtensionInfo", UUID, nullptr, deadline_ms);
    if (info && !info_read(info, &state, report))
        state = 0;
    sd_bus_message_unref(info);
    report->step = step_of_state(state);

    const char* version = nullptr;
    sd_bus_message* property =
        call_shell(bus, shell, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                   "org.gnome.Shell", "ShellVersion", deadline_ms);
    if (property && sd_bus_message_read(property, "v", "s", &version) > 0)
        report_text(report->version, version);
    sd_bus_message_unref(property);
}
