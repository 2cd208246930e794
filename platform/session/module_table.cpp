// Which desktop backends may serve this process, in the order they are
// tried for each request. Each backend is a module of its own,
// libkova-NAME.so, loaded the first time a request tries it, once the
// session's variables name its kind of desktop and the backends before it
// did not serve: the libraries a backend needs (xcb, libwayland-client,
// libsystemd, yajl) cost each start of a process that loads them, and a
// request then loads only those of the desktops it tried. Each backend's
// open still decides whether the session is its desktop.
//
// The modules lie beside the library that holds this code (libkova-cli.so
// in its folder kova/ under the library folder, libkova2.so in the build
// tree), or in the folder kova/ beside it (libkova2.so, installed): each is
// opened by its full path, from where that library itself lies, so that no
// search path (nor a sanitizer's dlopen, whose caller the loader would take
// for the one asking) chooses another.
#include <dlfcn.h>
#include <limits.h>
#include <pthread.h>

#include <cstring>

#include "platform/backends/backend_module.h"
#include "platform/backends/desktop_backend.h"
#include "platform/interface/desktop_session.h"
#include "platform/session/module_table.h"
#include "platform/session/session_texts.h"
#include "platform/shared/linux/maps/mapped_file.h"
#include "platform/shared/posix/session_variable.h"

extern const ModuleChoice SWAY_CHOICE, WAYLAND_CHOICE, SESSION_BUS_CHOICE, X11_CHOICE;

namespace {

// One line a module, most specific first: each backend folder says how its
// module is chosen.
const ModuleChoice* const MODULES[] = {
    &SWAY_CHOICE,
    &WAYLAND_CHOICE,      // wlroots' toplevels, else KWin's window management
    &SESSION_BUS_CHOICE,  // KWin's scripting, else GNOME Shell's extension
    &X11_CHOICE,
};
constexpr uint32_t MODULE_COUNT = sizeof MODULES / sizeof MODULES[0];

// Whether each word of the module's choice has one of its alternatives set.
bool variables_set(const ModuleChoice* module)
{
    for (const auto& word : module->variables) {
        bool set = !word[0];
        for (const char* name : word)
            set = set || (name && session_variable(name));
        if (!set)
            return false;
    }
    return true;
}

// Whether the session's XDG_CURRENT_DESKTOP, a list of names parted by
// ':', holds the one that puts the module first.
bool named_first(const ModuleChoice* module)
{
    const char* names = module->first_for ? session_variable("XDG_CURRENT_DESKTOP") : nullptr;
    size_t length = names ? strlen(module->first_for) : 0;
    for (const char* at = names; at;) {
        const char* end = strchr(at, ':');
        size_t size = end ? size_t(end - at) : strlen(at);
        if (size == length && memcmp(at, module->first_for, length) == 0)
            return true;
        at = end ? end + 1 : nullptr;
    }
    return false;
}

// Each module's backend, loaded once per process and kept: requests on
// several threads share the tables, which hold no state. A module that
// could not be loaded is not tried again.
pthread_mutex_t modules_lock = PTHREAD_MUTEX_INITIALIZER;
const DesktopBackend* module_backends[MODULE_COUNT];
bool module_tried[MODULE_COUNT];

// Where the modules are looked for, from the folder of the library that
// holds this code.
const char* const MODULE_FOLDERS[] = {"", "kova/"};

// The path of the library that holds this code, told once per process
// under modules_lock (it stays where it was loaded): "" when it could not
// be told.
char library_path[PATH_MAX];
bool library_path_told;

// Opens file from the folder of the library that holds this code, or else
// from its kova/ folder; nullptr when neither holds it, or when that
// library's own path cannot be told. The path is the kernel's account of
// the file mapped where this code lies, absolute and resolved: the
// loader's name for the library (dladdr) is relative when
// LD_LIBRARY_PATH is, and a module is never looked for relative to the
// working folder. Called under modules_lock.
void* module_open(const char* file)
{
    if (!library_path_told) {
        library_path_told = true;
        if (!mapped_file_path(reinterpret_cast<const void*>(&module_open), library_path,
                              sizeof library_path))
            library_path[0] = '\0';
    }
    const char* self = library_path;
    if (!self[0])
        return nullptr;
    size_t folder = size_t(strrchr(self, '/') - self) + 1;
    size_t file_length = strlen(file);
    for (const char* below : MODULE_FOLDERS) {
        size_t below_length = strlen(below);
        char path[PATH_MAX];
        if (folder + below_length + file_length >= sizeof path)
            return nullptr;
        memcpy(path, self, folder);
        memcpy(path + folder, below, below_length);
        memcpy(path + folder + below_length, file, file_length + 1);
        if (void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL))
            return module;
    }
    return nullptr;
}

const DesktopBackend* module_backend(uint32_t i)
{
    pthread_mutex_lock(&modules_lock);
    if (!module_tried[i]) {
        module_tried[i] = true;
        void* module = module_open(MODULES[i]->file);
        auto* backend_of = module ? reinterpret_cast<const DesktopBackend* (*)()>(
                                        dlsym(module, KOVA_BACKEND_SYMBOL))
                                  : nullptr;
        module_backends[i] = backend_of ? backend_of() : nullptr;
        if (module && !module_backends[i])
            dlclose(module);
    }
    const DesktopBackend* backend = module_backends[i];
    pthread_mutex_unlock(&modules_lock);
    return backend;
}

}  // namespace

// Two passes over the table, *next counting both: first the modules that
// the session's XDG_CURRENT_DESKTOP puts first, then the others, each pass
// in the table's order.
const DesktopBackend* desktop_backend_next(uint32_t* next, DesktopReport* report)
{
    while (*next < 2 * MODULE_COUNT) {
        uint32_t i = *next % MODULE_COUNT;
        bool first_pass = (*next)++ < MODULE_COUNT;
        if (named_first(MODULES[i]) != first_pass || !variables_set(MODULES[i]))
            continue;
        if (const DesktopBackend* backend = module_backend(i))
            return backend;
        if (report_step(report, &SESSION_NO_MODULE))
            report_text(report->detail, MODULES[i]->file);
    }
    bool named = false;
    for (const ModuleChoice* module : MODULES)
        named = named || variables_set(module);
    if (!named)
        report_step(report, &SESSION_NO_VARIABLES);
    return nullptr;
}

const char* desktop_session_variable(uint32_t i)
{
    // Each once, where the table first names it.
    const char* names[MODULE_COUNT * CHOICE_WORDS_MAX * CHOICE_ALTERNATIVES_MAX];
    uint32_t count = 0;
    for (const ModuleChoice* module : MODULES)
        for (const auto& word : module->variables)
            for (const char* name : word) {
                bool known = !name;
                for (uint32_t n = 0; n < count && !known; n++)
                    known = strcmp(names[n], name) == 0;
                if (!known)
                    names[count++] = name;
            }
    return i < count ? names[i] : nullptr;
}
