// The lookup of a name as a deadline job (deadline_job.h).
#include "platform/shared/posix/name_lookup.h"

#include <netdb.h>

#include <cstdlib>
#include <cstring>

#include "platform/shared/posix/deadline_job.h"

namespace {

// What the lookup's thread reads and writes.
struct Lookup {
    char host[256];  // a DNS name has at most 253 bytes
    char port[16];
    addrinfo hints;
    addrinfo* found;
};

void lookup_run(void* block)
{
    auto* lookup = static_cast<Lookup*>(block);
    if (getaddrinfo(lookup->host, lookup->port, &lookup->hints, &lookup->found) != 0)
        lookup->found = nullptr;
}

void lookup_free(void* block)
{
    auto* lookup = static_cast<Lookup*>(block);
    if (lookup->found)
        freeaddrinfo(lookup->found);
    free(lookup);
}

}  // namespace

addrinfo* name_lookup(const char* host, const char* port, const addrinfo* hints,
                      int64_t deadline_ms)
{
    size_t host_length = strlen(host);
    size_t port_length = strlen(port);
    if (host_length >= sizeof(Lookup::host) || port_length >= sizeof(Lookup::port))
        return nullptr;
    auto* lookup = static_cast<Lookup*>(calloc(1, sizeof(Lookup)));
    if (!lookup)
        return nullptr;
    memcpy(lookup->host, host, host_length + 1);
    memcpy(lookup->port, port, port_length + 1);
    lookup->hints = *hints;
    DeadlineJobEnd end =
        deadline_job_run(lookup->host, {lookup_run, lookup_free, lookup}, deadline_ms);
    if (end == JOB_ABANDONED)
        return nullptr;  // the thread frees the block when it ends
    addrinfo* found = end == JOB_DONE ? lookup->found : nullptr;
    lookup->found = nullptr;
    lookup_free(lookup);
    return found;
}
