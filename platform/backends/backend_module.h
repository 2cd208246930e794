// A backend module, libkova-NAME.so: a shared object holding one backend
// and the libraries only it needs, which the backend choice loads when a
// session may be that backend's desktop. kova_backend is its one export.
#pragma once

#include "platform/backends/desktop_backend.h"

// The module's backend: a table that lives as long as the module.
extern "C" __attribute__((visibility("default"))) const DesktopBackend* kova_backend();

// The name dlsym finds it by.
constexpr char KOVA_BACKEND_SYMBOL[] = "kova_backend";

constexpr uint32_t CHOICE_WORDS_MAX = 2;
constexpr uint32_t CHOICE_ALTERNATIVES_MAX = 2;

// How the session chooses a module, without loading it: its file, and the
// variables whose values name its kind of desktop. Each word must be set,
// and a word is set when one of its alternatives is ({{"WAYLAND_DISPLAY"},
// {"SWAYSOCK", "I3SOCK"}}); nullptr ends a list short. The module's backend
// still decides, as it opens, whether the session is its desktop.
// first_for names a desktop that only this module serves, as the session's
// XDG_CURRENT_DESKTOP calls it (one of its names, "ubuntu:GNOME"): in its
// session the module is tried before the table's others, which would
// each cost a request a round trip to learn that they do not serve it;
// nullptr for none.
struct ModuleChoice {
    const char* file;
    const char* variables[CHOICE_WORDS_MAX][CHOICE_ALTERNATIVES_MAX];
    const char* first_for;
};
