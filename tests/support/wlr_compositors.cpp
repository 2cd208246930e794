// How each compositor is started headless: its program, its words, and
// what it reads.
#include "tests/support/wlr_compositors.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

namespace {

// Stands for the path of what the compositor reads, written for it: its
// configuration file from the text given, or an empty folder.
const char CONFIG[] = "CONFIG";

struct Start {
    std::vector<std::string> words;  // after the program
    const char* config;              // nullptr: CONFIG is an empty folder
    std::vector<std::string> variables;
};

const Start STARTS[COMPOSITORS] = {
    // labwc's defaults serve; the folder keeps it from any other.
    {{"-C", CONFIG}, nullptr, {}},
    // wayfire 0.8 and later serve the protocol from a plugin.
    {{"-c", CONFIG}, "[core]\nplugins = foreign-toplevel\nxwayland = false\n", {}},
    // No session bus: GLib would start one for phoc's settings through
    // dbus-launch (where dbus-x11 is installed) on the X display of phoc's
    // own Xwayland, and phoc would wait for itself.
    {{}, nullptr, {"DBUS_SESSION_BUS_ADDRESS=disabled:"}},
    // cage runs as long as the one program it shows.
    {{"--", "sleep", "infinity"}, nullptr, {}},
};

bool installed(const std::string& program)
{
    for (const char* folder : {"/usr/bin/", "/bin/"})
        if (access((folder + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The last lines of a log, for a message.
std::string tail(const std::string& text, int lines)
{
    size_t start = text.size();
    for (int line = 0; line <= lines; line++) {
        size_t newline = start == 0 ? std::string::npos : text.rfind('\n', start - 1);
        if (newline == std::string::npos)
            return text;
        start = newline;
    }
    return text.substr(start + 1);
}

}  // namespace

const char* const COMPOSITOR_PROGRAMS[COMPOSITORS] = {"labwc", "wayfire", "phoc", "cage"};

bool compositor_start(WaylandDesktop* desktop, Compositor compositor, int64_t deadline_ms,
                      std::string* why)
{
    const std::string program = COMPOSITOR_PROGRAMS[compositor];
    const Start& start = STARTS[compositor];
    if (!installed(program)) {
        *why = program + " is not installed: this release has no package of it";
        return false;
    }
    *why = "no folder of its own for " + program;
    if (!wayland_desktop_prepare(desktop, program))
        return false;
    std::vector<std::string> argv = {program};
    for (const std::string& word : start.words) {
        if (word != CONFIG) {
            argv.push_back(word);
            continue;
        }
        std::string path = desktop->directory + "/config";
        if (start.config)
            std::ofstream(path += ".ini") << start.config;
        else if (mkdir(path.c_str(), 0755) != 0)
            return false;
        argv.push_back(path);
    }
    std::string awaited;
    if (wayland_desktop_launch(desktop, argv, start.variables, deadline_ms, &awaited))
        return true;
    *why = program + " does not start headless here: " +
        (wayland_desktop_ended(*desktop) ? "it ended with" : "by the deadline,") + " no " +
        awaited + "; the end of its log:\n" + tail(wayland_desktop_log(*desktop), 5);
    return false;
}
