// What every fuzz target shares: the check that aborts on a broken
// property, and a reader that takes a fuzzer's input apart byte by byte.
#pragma once

#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// A duplicate of standard error made at the first use, where the
// sanitizers' reports and broken properties go: a target may point file
// descriptor 2 elsewhere for a while (quiet_stderr.h).
inline int report_fd()
{
    static int fd = [] {
        int duplicate = fcntl(2, F_DUPFD_CLOEXEC, 10);
        __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(duplicate)));
        return duplicate;
    }();
    return fd;
}

// Aborts, naming the property, when it does not hold: libFuzzer then keeps
// the input as a crash.
inline void require(bool holds, const char* property)
{
    if (!holds) {
        dprintf(report_fd(), "property broken: %s\n", property);
        abort();
    }
}

// The input, read front to back; past its end every byte reads as 0.
struct FuzzInput {
    const uint8_t* data;
    size_t size;
    size_t at;
};

inline uint8_t take_byte(FuzzInput* input)
{
    return input->at < input->size ? input->data[input->at++] : 0;
}

inline size_t bytes_left(const FuzzInput* input)
{
    return input->size - input->at;
}

// Up to length bytes (fewer at the end); *taken says how many.
inline const uint8_t* take_bytes(FuzzInput* input, size_t length, size_t* taken)
{
    size_t left = bytes_left(input);
    *taken = length < left ? length : left;
    const uint8_t* bytes = input->data + input->at;
    input->at += *taken;
    return bytes;
}

// A heap buffer of exactly length bytes holding a copy of bytes, for ASan
// to see any access past them; length 0 gives a pointer to nothing.
template <typename Byte>
Byte* heap_copy(const void* bytes, size_t length)
{
    Byte* copy = new Byte[length];
    if (length > 0)
        memcpy(copy, bytes, length);
    return copy;
}

inline bool same_bytes(const void* a, const void* b, size_t length)
{
    return length == 0 || memcmp(a, b, length) == 0;
}
