// A key of a list's item with the item's place in the list, for sorting
// the list by key while the places say where each came from.
#pragma once

#include <cstdint>

struct X11KeyPlace {
    uint32_t key;    // a window id, or a client's bits of one
    uint32_t place;  // the index in the list
};

// qsort's order: by key, and for equal keys by place.
inline int x11_key_place_order(const void* a, const void* b)
{
    auto* x = static_cast<const X11KeyPlace*>(a);
    auto* y = static_cast<const X11KeyPlace*>(b);
    if (x->key != y->key)
        return x->key < y->key ? -1 : 1;
    return x->place < y->place ? -1 : x->place > y->place;
}
