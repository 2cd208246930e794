// For the programs that load libkova2.so under ThreadSanitizer (include it
// in one file of each): what TSan reports as races without any being one.
// - libsystemd is not built with TSan, so TSan cannot see its own
//   synchronisation, and reports as races the writes that glibc makes for
//   it (getrandom into libsystemd's one-time hash key, which two threads'
//   first sd-bus calls may set up at once). Only races with a frame inside
//   libsystemd are ignored (called_from_lib would not do: it aborts once
//   libkova2.so, and libsystemd with it, is unloaded).
// - glibc's free of a finished thread's TLS (_dl_deallocate_tls, as a
//   detached thread ends or as a joinable one is joined) is reported
//   against an earlier write of another thread, ended by then, to the same
//   memory, which glibc handed on without TSan seeing it (seen once, on
//   Debian 12, over a loopback TCP display, where kova's name lookup runs
//   on a detached thread of its own).
// kova's own code stays checked. Built in, since the program runs as a user
// who may not read a file beside the tests.
#pragma once

extern "C" const char* __tsan_default_suppressions()
{
    return "race:libsystemd.so.0\n"
           "race:_dl_deallocate_tls\n";
}
