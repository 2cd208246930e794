// For the programs that load libkova2.so under ThreadSanitizer: libsystemd
// is not built with it, so TSan cannot see its own synchronisation, and
// reports as races the writes that glibc makes for it (getrandom into
// libsystemd's one-time hash key, which two threads' first sd-bus calls
// may set up at once). Only races with a frame inside libsystemd are
// ignored (called_from_lib would not do: it aborts once libkova2.so, and
// libsystemd with it, is unloaded); kova's own code stays checked. Built
// in, since the program runs as a user who may not read a file beside the
// tests.
#pragma once

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libsystemd.so.0\n";
}
