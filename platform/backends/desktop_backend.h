// What one desktop backend offers the desktop calls: a const table of its
// operations, as a driver fills its ops struct. The desktop session opens
// one backend per request and routes the calls of switch_list.h to it.
#pragma once

#include <cstdint>

#include "platform/interface/desktop_report.h"
#include "platform/interface/switch_list.h"


// What a backend does over its per-request state, once it has taken the
// session.
struct DesktopOps {
    // The number of Window List entries now, or DESKTOP_LIST_FAILED. The
    // first call reads the list; copy answers from the same read.
    uint32_t (*count)(void* state);
    // Writes at most room entries in Window List order, SWENTRY_SIZE bytes
    // each one after the other from entries; returns how many.
    uint32_t (*copy)(void* state, unsigned char* entries, uint32_t room);
    // As WinQuerySwitchHandle.
    HSWITCH (*own_handle)(void* state, HWND hwnd, PID pid);
    // As WinSwitchToProgram: 0 once the entry's window has the focus.
    uint32_t (*switch_to)(void* state, HSWITCH hswitch);
    // Releases everything open made, along one path.
    void (*close)(void* state);
};

struct DesktopBackend {
    // The backend's per-request state, or nullptr when this session is not
    // its desktop (its variables are unset, or what they name does not
    // answer as that desktop) or it cannot be reached. Every wait of the
    // request ends by deadline_ms, on the monotonic clock of monotonic_ms().
    // The backend notes its route in report as it takes the session, and
    // why not when it does not (report_step); it may keep report for the
    // calls of the request, which it outlives.
    void* (*open)(int64_t deadline_ms, DesktopReport* report);
    DesktopOps ops;
};
