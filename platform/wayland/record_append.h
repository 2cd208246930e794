// A record of one announced object (a toplevel, a window), allocated on its
// own so that the listener given its address keeps it while the array of
// records grows.
#pragma once

#include <cstdint>
#include <cstdlib>

// A zeroed Record at the end of *records, or nullptr without memory.
template <typename Record>
Record* record_append(Record*** records, uint32_t* count, uint32_t* room)
{
    if (*count == *room) {
        uint32_t grown = *room ? 2 * *room : 16;
        auto* bigger =
            static_cast<Record**>(realloc(*records, size_t(grown) * sizeof(Record*)));
        if (!bigger)
            return nullptr;
        *records = bigger;
        *room = grown;
    }
    auto* record = static_cast<Record*>(calloc(1, sizeof(Record)));
    if (record)
        (*records)[(*count)++] = record;
    return record;
}
