// What a Wayland manager announces as it is bound (wlroots' toplevels,
// KWin's windows): a plain record of each object, which its listener
// fills, the Window List built from them once a request, and the switch's
// wait on a record. Shared by the Wayland backends, whose records differ
// only in what they hold.
#pragma once

#include <cstdint>
#include <cstdlib>

#include <wayland-client.h>

#include "platform/shared/entries/entry_list.h"
#include "platform/shared/entries/switch_deadline.h"
#include "platform/shared/wayland/wayland_wait.h"

template <typename Record>
struct AnnouncedList {
    wl_display* display;  // the request's connection's
    int64_t deadline_ms;

    // Every object announced, in the order it came (the switch's wait may
    // hear more); each record is allocated on its own, so that the
    // listener given its address keeps it while this grows.
    Record** announced;
    uint32_t announced_count;  // at most ENTRY_LIST_MAX
    uint32_t announced_room;
    uint32_t heard;      // every announcement, those past the cap too
    bool out_of_memory;  // an object was announced unrecorded
    // The manager announces the newest first: the list is read backwards.
    bool newest_first;

    // The Window List, built once: listed[handle - 1] is each entry's record.
    Record** listed;
    EntryList list;
};

// More announcements than this in one request are a flood, no desktop:
// libwayland keeps a slot for every object id a compositor names, even of
// objects destroyed at once, so the list's read stops there and fails.
constexpr uint32_t ANNOUNCED_MAX = 16 * ENTRY_LIST_MAX;

template <typename Record>
bool announced_flooded(const AnnouncedList<Record>* objects)
{
    return objects->heard > ANNOUNCED_MAX;
}

// A zeroed Record at the end of the announced ones; nullptr past
// ENTRY_LIST_MAX records (the object is to be left out, its details never
// kept), and nullptr, with out_of_memory set, without memory.
template <typename Record>
Record* announced_append(AnnouncedList<Record>* objects)
{
    if (objects->heard < UINT32_MAX)
        objects->heard++;
    if (objects->announced_count == ENTRY_LIST_MAX)
        return nullptr;
    if (objects->announced_count == objects->announced_room) {
        uint32_t grown = objects->announced_room ? 2 * objects->announced_room : 16;
        auto* bigger = static_cast<Record**>(
            realloc(objects->announced, size_t(grown) * sizeof(Record*)));
        if (!bigger) {
            objects->out_of_memory = true;
            return nullptr;
        }
        objects->announced = bigger;
        objects->announced_room = grown;
    }
    auto* record = static_cast<Record*>(calloc(1, sizeof(Record)));
    if (record)
        objects->announced[objects->announced_count++] = record;
    else
        objects->out_of_memory = true;
    return record;
}

// What a backend's records hold, for reading them into the Window List
// and for the switch: where in a record its listener notes each of these.
template <typename Record>
struct AnnouncedKind {
    bool Record::*whole;  // its details are whole: the last event of a batch came
    bool Record::*gone;   // the object is gone; it is inert
    uint32_t Record::*states;
    uint32_t focused;     // the state bit that says it has the focus
    // The entry of a whole record that is not gone, all but its handles.
    void (*entry_of)(const Record& record, SWCNTRL* control);
};

// Fills listed and entries (room for count each) in Window List order from
// the records in the order they were announced, read backwards when
// newest_first, and returns how many it filled: the records that are whole
// and not gone. An entry's handle (hswitch and hwnd) is its place in the
// list counted from 1, and listed[handle - 1] is its record.
template <typename Record>
uint32_t announced_list_build(Record* const* announced, uint32_t count, bool newest_first,
                              const AnnouncedKind<Record>& kind, Record** listed,
                              SWENTRY* entries)
{
    uint32_t filled = 0;
    for (uint32_t i = 0; i < count; i++) {
        Record* record = announced[newest_first ? count - 1 - i : i];
        if (!(record->*kind.whole) || record->*kind.gone)
            continue;
        SWENTRY entry{};
        kind.entry_of(*record, &entry.swctl);
        entry.hswitch = filled + 1;
        entry.swctl.hwnd = filled + 1;
        listed[filled] = record;
        entries[filled] = entry;
        filled++;
    }
    return filled;
}

template <typename Record>
struct AnnouncedWait {
    const AnnouncedList<Record>* objects;
    const AnnouncedKind<Record>* kind;
    const Record* record;  // a switch's
};

// Both waits also end at a flood, which their callers then see.
template <typename Record>
bool announced_flood_heard(const void* subject)
{
    return announced_flooded(static_cast<const AnnouncedWait<Record>*>(subject)->objects);
}

template <typename Record>
bool announced_all_settled(const void* subject)
{
    const auto* wait = static_cast<const AnnouncedWait<Record>*>(subject);
    if (announced_flooded(wait->objects))
        return true;
    for (uint32_t i = 0; i < wait->objects->announced_count; i++) {
        const Record& record = *wait->objects->announced[i];
        if (!(record.*wait->kind->whole) && !(record.*wait->kind->gone))
            return false;
    }
    return true;
}

template <typename Record>
bool announced_focused_or_gone(const void* subject)
{
    const auto* wait = static_cast<const AnnouncedWait<Record>*>(subject);
    const Record& record = *wait->record;
    return announced_flooded(wait->objects) || record.*wait->kind->gone ||
        (record.*wait->kind->states & wait->kind->focused);
}

// Reads the Window List into objects->list once: one round trip after the
// manager's bind, which announces every object with its details (the
// first ENTRY_LIST_MAX of them are listed), then
// the details still owed (a window that maps meanwhile may owe them;
// wlroots sends its done when idle, KWin a window's details as it is asked
// for). The list, or nullptr when the compositor did not answer by the
// deadline, an object could not be recorded or the announcements were a
// flood (ANNOUNCED_MAX); a later call tries again.
template <typename Record>
const EntryList* announced_list_read(AnnouncedList<Record>* objects,
                                     const AnnouncedKind<Record>& kind)
{
    if (objects->list.read)
        return &objects->list;
    AnnouncedWait<Record> wait = {objects, &kind, nullptr};
    if (!wayland_round_trip_unless(objects->display, objects->deadline_ms,
                                   announced_flood_heard<Record>, &wait) ||
        !wayland_dispatch_until(objects->display, objects->deadline_ms,
                                announced_all_settled<Record>, &wait) ||
        objects->out_of_memory || announced_flooded(objects))
        return nullptr;
    uint32_t count = objects->announced_count;
    auto* listed = static_cast<Record**>(calloc(size_t(count) + 1, sizeof(Record*)));
    if (!listed || !entry_list_make(&objects->list, count)) {
        free(listed);
        return nullptr;
    }
    free(objects->listed);
    objects->listed = listed;
    objects->list.count = announced_list_build(objects->announced, count, objects->newest_first,
                                               kind, listed, objects->list.entries);
    objects->list.read = true;
    return &objects->list;
}

// The record of a Window List handle, or nullptr when the list read does
// not hold it.
template <typename Record>
Record* announced_listed(const AnnouncedList<Record>* objects, uint32_t handle)
{
    if (!objects->list.read || handle == 0 || handle > objects->list.count)
        return nullptr;
    return objects->listed[handle - 1];
}

// The start of a switch to a Window List handle, the list read first: the
// record to ask for the focus, or nullptr when there is nothing to ask, with
// *answer 1 when the list does not hold it or it is gone, 0 when it says it
// has the focus already.
template <typename Record>
Record* announced_switch_target(AnnouncedList<Record>* objects,
                                const AnnouncedKind<Record>& kind, uint32_t handle,
                                uint32_t* answer)
{
    *answer = 1;
    Record* record =
        announced_list_read(objects, kind) ? announced_listed(objects, handle) : nullptr;
    if (!record || record->*kind.gone)
        return nullptr;
    if (record->*kind.states & kind.focused) {
        *answer = 0;
        return nullptr;
    }
    return record;
}

// The end of a switch, its requests made: the record's events are read
// until it says it has the focus or is gone, by the switch's deadline. As
// WinSwitchToProgram, 0 when it has the focus then.
template <typename Record>
uint32_t announced_switch_wait(const AnnouncedList<Record>* objects,
                               const AnnouncedKind<Record>& kind, const Record* record)
{
    AnnouncedWait<Record> wait = {objects, &kind, record};
    bool focused = wayland_dispatch_until(objects->display,
                                          switch_deadline_ms(objects->deadline_ms),
                                          announced_focused_or_gone<Record>, &wait) &&
        !(record->*kind.gone) && (record->*kind.states & kind.focused);
    return focused ? 0 : 1;
}

// Frees every record and the lists. The compositor drops every object of
// a connection as it closes, so each record's proxy (its member proxy,
// when not nullptr) is only released here, with no request sent for it: a
// thousand destroys would cost more than the listing.
template <typename Record, typename Proxy>
void announced_list_release(AnnouncedList<Record>* objects, Proxy* Record::*proxy)
{
    for (uint32_t i = 0; i < objects->announced_count; i++) {
        if (objects->announced[i]->*proxy)
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(objects->announced[i]->*proxy));
        free(objects->announced[i]);
    }
    free(objects->announced);
    free(objects->listed);
    entry_list_release(&objects->list);
    *objects = {};
}
