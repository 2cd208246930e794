// The lookup of a name on the C library's own thread, waited for by the
// deadline.
#include "platform/posix/name_lookup.h"

#include <netdb.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/monotonic_clock.h"

namespace {

// What the lookup's thread reads and writes until it ends: all in one
// block, so that a lookup left running keeps all it needs.
struct Lookup {
    gaicb request;
    addrinfo hints;
    char port[16];
    char host[256];  // a DNS name has at most 253 bytes
};

}  // namespace

addrinfo* name_lookup(const char* host, const char* port, const addrinfo* hints,
                      int64_t deadline_ms)
{
    size_t host_length = strlen(host);
    if (host_length >= sizeof(Lookup::host) || strlen(port) >= sizeof(Lookup::port))
        return nullptr;
    auto* lookup = static_cast<Lookup*>(calloc(1, sizeof(Lookup)));
    if (!lookup)
        return nullptr;
    memcpy(lookup->host, host, host_length + 1);
    memcpy(lookup->port, port, strlen(port) + 1);
    lookup->hints = *hints;
    lookup->request.ar_name = lookup->host;
    lookup->request.ar_service = lookup->port;
    lookup->request.ar_request = &lookup->hints;
    gaicb* list[1] = {&lookup->request};
    sigevent quiet{};
    quiet.sigev_notify = SIGEV_NONE;
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, &quiet) != 0) {
        free(lookup);
        return nullptr;
    }
    int result;
    while ((result = gai_error(&lookup->request)) == EAI_INPROGRESS) {
        int64_t left = deadline_ms - monotonic_ms();
        if (left <= 0)
            break;
        timespec wait = {time_t(left / 1000), long(left % 1000) * 1000000};
        gai_suspend(list, 1, &wait);  // an end, a signal or the time: asked again
    }
    if (result == EAI_INPROGRESS && gai_cancel(&lookup->request) != EAI_CANCELED)
        return nullptr;  // still running: the block stays the thread's
    addrinfo* found = result == 0 ? lookup->request.ar_result : nullptr;
    free(lookup);
    return found;
}
