// The Window List of one request as a backend reads it from its desktop,
// and the calls that every backend answers from it alike: the count, the
// copy and the own handle. A backend fills the list once a request and
// switches; its const ops table takes these calls through the _op
// templates at the end.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/interface/desktop_report.h"
#include "platform/interface/switch_list.h"

// The most entries one list holds, whatever a desktop announces: a
// backend leaves out the windows past it and still serves the list.
constexpr uint32_t ENTRY_LIST_MAX = 65536;

struct EntryList {
    SWENTRY* entries;  // count of them, in Window List order; malloc'd
    uint32_t count;
    bool read;         // filled: the desktop is not asked again this request
};

// Zeroed room for room entries (one more, so that an empty list has an
// array too), in place of any the list held; count 0, not read. false
// without memory, the list then empty.
bool entry_list_make(EntryList* list, uint32_t room);
// Frees the entries: the list is empty and unread.
void entry_list_release(EntryList* list);

// Each call below takes the list its backend read, or nullptr when the
// desktop could not be read, and then answers 0 (the count:
// DESKTOP_LIST_FAILED).

// The number of entries.
uint32_t entry_list_count(const EntryList* list);
// Writes at most room entries in Window List order, as DesktopBackend's copy;
// returns how many.
uint32_t entry_list_copy(const EntryList* list, unsigned char* entries, uint32_t room);
// A window handle is one of this request's list; else the window of pid or
// of its nearest ancestor that has one (a terminal kova runs in; never
// process 1), that process's first entry in the list.
HSWITCH entry_list_own_handle(const EntryList* list, HWND hwnd, PID pid);

// The same calls as a DesktopBackend's ops, for a backend whose list of
// the request entries_of(state) reads, once.
template <const EntryList* (*entries_of)(void* state)>
uint32_t entry_list_count_op(void* state)
{
    return entry_list_count(entries_of(state));
}

template <const EntryList* (*entries_of)(void* state)>
uint32_t entry_list_copy_op(void* state, unsigned char* entries, uint32_t room)
{
    return entry_list_copy(entries_of(state), entries, room);
}

template <const EntryList* (*entries_of)(void* state)>
HSWITCH entry_list_own_handle_op(void* state, HWND hwnd, PID pid)
{
    return entry_list_own_handle(entries_of(state), hwnd, pid);
}

// The ops of a backend whose state is one malloc'd Session a request, from
// the session's own calls: its list, its switch, its opening and closing.
template <typename Session, const EntryList* (*entries)(Session* session)>
const EntryList* session_entries_of(void* state)
{
    return entries(static_cast<Session*>(state));
}

template <typename Session, uint32_t (*switch_to)(Session* session, HSWITCH hswitch)>
uint32_t session_switch_op(void* state, HSWITCH hswitch)
{
    return switch_to(static_cast<Session*>(state), hswitch);
}

// A Session opened on what the request holds (a connection, say) by open:
// nullptr without memory, or when open refuses, which leaves nothing open.
template <typename Session, typename Held,
          bool (*open)(Session* session, Held* held, int64_t deadline_ms, DesktopReport* report)>
void* session_new(Held* held, int64_t deadline_ms, DesktopReport* report)
{
    auto* session = static_cast<Session*>(malloc(sizeof(Session)));
    if (session && !open(session, held, deadline_ms, report)) {
        free(session);
        return nullptr;
    }
    return session;
}

// The same for a backend that holds its connection itself.
template <typename Session,
          bool (*open)(Session* session, int64_t deadline_ms, DesktopReport* report)>
void* session_open_op(int64_t deadline_ms, DesktopReport* report)
{
    auto* session = static_cast<Session*>(malloc(sizeof(Session)));
    if (session && !open(session, deadline_ms, report)) {
        free(session);
        return nullptr;
    }
    return session;
}

// Closes the session, then frees it.
template <typename Session, void (*close)(Session* session)>
void session_close_op(void* state)
{
    close(static_cast<Session*>(state));
    free(state);
}
