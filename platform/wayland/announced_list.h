// What a Wayland manager announces as it is bound (wlroots' toplevels,
// KWin's windows): a plain record of each object, which its listener
// fills, and the Window List built from them once a request. Shared by
// the Wayland backends, whose records differ only in what they hold.
#pragma once

#include <cstdint>
#include <cstdlib>

#include <wayland-client.h>

#include "platform/entries/entry_list.h"
#include "platform/wayland/wayland_wait.h"

template <typename Record>
struct AnnouncedList {
    wl_display* display;  // the request's connection's
    int64_t deadline_ms;

    // Every object announced, in the order it came (the switch's wait may
    // hear more); each record is allocated on its own, so that the
    // listener given its address keeps it while this grows.
    Record** announced;
    uint32_t announced_count;
    uint32_t announced_room;
    bool out_of_memory;  // an object was announced unrecorded

    // The Window List, built once: listed[handle - 1] is each entry's record.
    Record** listed;
    EntryList list;
};

// A zeroed Record at the end of the announced ones; nullptr, with
// out_of_memory set, without memory.
template <typename Record>
Record* announced_append(AnnouncedList<Record>* objects)
{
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

// How a backend's records are read into the Window List.
template <typename Record>
struct AnnouncedKind {
    // Its details are whole (the object's last event of a batch came), or
    // the object is gone.
    bool (*settled)(const Record& record);
    // Fills listed and entries (room for count each) in Window List order
    // from the records in the order they were announced; returns how many.
    uint32_t (*build)(Record* const* announced, uint32_t count, Record** listed,
                      SWENTRY* entries);
};

template <typename Record>
struct AnnouncedWait {
    const AnnouncedList<Record>* objects;
    bool (*settled)(const Record& record);
};

template <typename Record>
bool announced_all_settled(const void* subject)
{
    const auto* wait = static_cast<const AnnouncedWait<Record>*>(subject);
    for (uint32_t i = 0; i < wait->objects->announced_count; i++)
        if (!wait->settled(*wait->objects->announced[i]))
            return false;
    return true;
}

// Reads the Window List into objects->list once: one round trip after the
// manager's bind, which announces every object with its details, then
// the details still owed (a window that maps meanwhile may owe them;
// wlroots sends its done when idle, KWin a window's details as it is asked
// for). The list, or nullptr when the compositor did not answer by the
// deadline or an object could not be recorded; a later call tries again.
template <typename Record>
const EntryList* announced_list_read(AnnouncedList<Record>* objects,
                                     const AnnouncedKind<Record>& kind)
{
    if (objects->list.read)
        return &objects->list;
    AnnouncedWait<Record> wait = {objects, kind.settled};
    if (!wayland_round_trip(objects->display, objects->deadline_ms) ||
        !wayland_dispatch_until(objects->display, objects->deadline_ms,
                                announced_all_settled<Record>, &wait) ||
        objects->out_of_memory)
        return nullptr;
    uint32_t count = objects->announced_count;
    auto* listed = static_cast<Record**>(calloc(size_t(count) + 1, sizeof(Record*)));
    if (!listed || !entry_list_make(&objects->list, count)) {
        free(listed);
        return nullptr;
    }
    free(objects->listed);
    objects->listed = listed;
    objects->list.count = kind.build(objects->announced, count, listed, objects->list.entries);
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
