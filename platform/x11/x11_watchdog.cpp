// The watchdog thread: poll(2) on its wake-up descriptor until the
// deadline, then shutdown(2) of the socket.
#include "platform/x11/x11_watchdog.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>

#include "platform/posix/monotonic_clock.h"

namespace {

void* watch(void* argument)
{
    auto* watchdog = static_cast<X11Watchdog*>(argument);
    for (;;) {
        // Measured anew on each pass, so a poll cut short by a signal does not extend the
        // deadline.
        int64_t left = watchdog->deadline_ms - monotonic_ms();
        if (left <= 0) {
            // shutdown acts on the socket itself, which the duplicate shares with the connection's
            // descriptor; closing the duplicate would leave the connection's blocked calls
            // waiting.
            shutdown(watchdog->socket, SHUT_RDWR);
            return nullptr;
        }
        pollfd wake{watchdog->wake, POLLIN, 0};
        int ready = poll(&wake, 1, int(left));
        if (ready > 0)
            return nullptr;
        if (ready < 0 && errno != EINTR)
            return nullptr;
    }
}

}  // namespace

bool x11_watchdog_start(X11Watchdog* watchdog, int socket, int64_t deadline_ms)
{
    // The fields are filled before pthread_create because watch reads them without a lock.
    watchdog->deadline_ms = deadline_ms;
    watchdog->wake = eventfd(0, EFD_CLOEXEC);
    watchdog->socket = fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (watchdog->wake < 0 || watchdog->socket < 0) {
        if (watchdog->wake >= 0)
            close(watchdog->wake);
        if (watchdog->socket >= 0)
            close(watchdog->socket);
        return false;
    }
    // The thread takes no signal: those of the host process are handled on
    // its own threads.
    sigset_t all, previous;
    sigfillset(&all);
    // A new thread inherits its creator's signal mask, so everything is blocked just around
    // pthread_create and the caller's mask is put back afterwards.
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = pthread_create(&watchdog->thread, nullptr, watch, watchdog) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) {
        close(watchdog->wake);
        close(watchdog->socket);
    }
    return started;
}

void x11_watchdog_stop(X11Watchdog* watchdog)
{
    uint64_t one = 1;
    // The counter stays readable because watch never reads it, so a stop sent before the thread
    // reaches poll is not lost.
    while (write(watchdog->wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // Joined before the closes, since watch may still be using both descriptors.
    pthread_join(watchdog->thread, nullptr);
    close(watchdog->wake);
    close(watchdog->socket);
}
