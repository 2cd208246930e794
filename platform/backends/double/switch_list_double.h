// A scripted desktop for unit tests: a desktop backend that answers from a
// script and records what it was asked, and the process id call.
#pragma once

#include <cstdint>

#include "platform/backends/desktop_backend.h"
#include "platform/interface/desktop_report.h"
#include "platform/interface/switch_list.h"

constexpr uint32_t DOUBLE_MAX_ENTRIES = 16;
constexpr uint32_t DOUBLE_MAX_CALLS = 16;

struct DoubleEntry {
    HSWITCH hswitch;
    uint32_t fbJump;
    const char* title;  // copied as it stands, so a test may pass an overlong one
    uint32_t uchVisibility = SWL_VISIBLE;
};

struct DoubleScript {
    DoubleEntry entries[DOUBLE_MAX_ENTRIES];
    uint32_t entry_count;   // what the sizing call answers
    uint32_t filled_count;  // what the copy call fills at most, as if the
                            // list had shrunk in between
    uint32_t switch_result;
    PID own_pid;
    HSWITCH own_handle;
    bool unreachable;  // the desktop cannot be opened
    bool list_fails;   // the list cannot be read: the count says so
    const RouteText* route;  // the route the desktop's open notes
};

enum DoubleCallKind { CALL_SIZE, CALL_COPY, CALL_QUERY_HANDLE, CALL_SWITCH,
                      CALL_INFO_BLOCKS };

struct DoubleCall {
    DoubleCallKind kind;
    uint32_t argument;  // copy: the buffer size; query: the pid; switch: the handle
    bool operator==(const DoubleCall&) const = default;
};

struct DoubleRecord {
    DoubleCall calls[DOUBLE_MAX_CALLS];
    uint32_t call_count;     // at most DOUBLE_MAX_CALLS
    uint32_t dropped_calls;  // calls past DOUBLE_MAX_CALLS
    uint32_t sessions_opened;
    uint32_t sessions_closed;
};

// Empties the record and sets the script to entries (at most
// DOUBLE_MAX_ENTRIES) that all get filled, a switch that succeeds, and own
// process 4242 with handle 0x4242.
void double_reset(const DoubleEntry* entries, uint32_t count);

DoubleScript& double_script();
const DoubleRecord& double_record();

// The backend, which the tests' module table (module_table_double.cpp)
// offers every session.
extern const DesktopBackend DOUBLE_BACKEND;
