// A host name's addresses by a deadline. getaddrinfo answers by the
// resolver's own time-outs (5 s a try, twice, for each name server, by
// default), far past a request's: the lookup runs on a thread of its own,
// waited for only until the deadline (deadline_job.h).
#pragma once

#include <cstdint>

struct addrinfo;

// getaddrinfo(host, port, hints) as it is by deadline_ms: the list, which
// the caller frees with freeaddrinfo, or nullptr when the name has no
// address (or is longer than 255 bytes), or none came in time. A lookup
// still under way then is left to end on its thread, which cannot be
// stopped, and which then frees what it holds; while it runs, a lookup of
// the same host in this process gives nullptr at once.
addrinfo* name_lookup(const char* host, const char* port, const addrinfo* hints,
                      int64_t deadline_ms);
