// Bytes the process has allocated and not yet freed, for tests that check a
// call leaves the heap as it found it.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// From the ASan runtime; GCC ships no header for it.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
inline size_t heap_in_use()
{
    return __sanitizer_get_current_allocated_bytes();
}
#else
#include <malloc.h>
inline size_t heap_in_use()
{
    return mallinfo2().uordblks;
}
#endif
