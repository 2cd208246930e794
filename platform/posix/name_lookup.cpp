// The lookup of a name on a thread of its own, waited for by the deadline.
#include "platform/posix/name_lookup.h"

#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/monotonic_clock.h"

namespace {

enum LookupState { LOOKUP_RUNNING, LOOKUP_DONE, LOOKUP_ABANDONED };

// What the lookup's thread reads and writes: all in one block, owned by
// whichever of the two sides is the last to look at it.
struct Lookup {
    std::atomic<int> state;
    int done;  // an eventfd, written once the answer is in
    char host[256];  // a DNS name has at most 253 bytes
    char port[16];
    addrinfo hints;
    addrinfo* found;
};

void lookup_free(Lookup* lookup)
{
    if (lookup->found)
        freeaddrinfo(lookup->found);
    close(lookup->done);
    free(lookup);
}

// Whichever side moves the state from RUNNING decides: an ABANDONED
// block is the thread's to free; after DONE the thread only writes the
// wake, which the waiter reads before it frees the block.
void* lookup_run(void* data)
{
    auto* lookup = static_cast<Lookup*>(data);
    if (getaddrinfo(lookup->host, lookup->port, &lookup->hints, &lookup->found) != 0)
        lookup->found = nullptr;
    int running = LOOKUP_RUNNING;
    if (!lookup->state.compare_exchange_strong(running, LOOKUP_DONE)) {
        lookup_free(lookup);
        return nullptr;
    }
    uint64_t one = 1;
    while (write(lookup->done, &one, sizeof one) < 0 && errno == EINTR) {
    }
    return nullptr;
}

// A detached thread with every signal blocked: the caller's handlers run
// on the caller's threads only.
bool thread_start(Lookup* lookup)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, lookup_run, lookup) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&attributes);
    return started;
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
    lookup->state = LOOKUP_RUNNING;
    memcpy(lookup->host, host, host_length + 1);
    memcpy(lookup->port, port, port_length + 1);
    lookup->hints = *hints;
    lookup->done = eventfd(0, EFD_CLOEXEC);
    if (lookup->done < 0 || !thread_start(lookup)) {
        if (lookup->done >= 0)
            close(lookup->done);
        free(lookup);
        return nullptr;
    }
    for (int64_t left = deadline_ms - monotonic_ms(); left > 0;
         left = deadline_ms - monotonic_ms()) {
        pollfd woken{lookup->done, POLLIN, 0};
        int ready = poll(&woken, 1, int(left));
        if (ready > 0 || (ready < 0 && errno != EINTR))
            break;
    }
    int running = LOOKUP_RUNNING;
    if (lookup->state.compare_exchange_strong(running, LOOKUP_ABANDONED))
        return nullptr;  // the thread frees the block when it ends
    // Done: the wake is written, or is the thread's very next step.
    uint64_t woken = 0;
    while (read(lookup->done, &woken, sizeof woken) < 0 && errno == EINTR) {
    }
    addrinfo* found = lookup->found;
    lookup->found = nullptr;
    lookup_free(lookup);
    return found;
}
