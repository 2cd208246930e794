// The watchdog thread: poll(2) on its wake-up descriptor until the
// deadline, then shutdown(2) of the socket; and first, when it has one,
// the set-up reply fed to libxcb.
#include "platform/backends/x11/x11_watchdog.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>

#include "platform/shared/posix/monotonic_clock.h"

namespace {

// libxcb's set-up request when it is given no authorization: the 12-byte
// header alone.
constexpr size_t XCB_SETUP_REQUEST = 12;

// On the watchdog's thread, or before it runs: bytes given by then are
// freed here, any given later by x11_watchdog_stop.
void end_feed(X11Watchdog* watchdog)
{
    if (watchdog->feed.socket >= 0)
        close(watchdog->feed.socket);
    watchdog->feed.socket = -1;
    if (__atomic_load_n(&watchdog->feed.given, __ATOMIC_ACQUIRE)) {
        free(watchdog->feed.bytes);
        watchdog->feed.bytes = nullptr;
    }
}

// One step on the feed's socket once poll says it is ready: take
// libxcb's request, then write the reply. Its request must be whole
// before the reply goes: while libxcb writes it, it also reads whatever
// has come, as replies.
void feed_step(X11Watchdog* watchdog, short revents)
{
    X11Feed& feed = watchdog->feed;
    if (revents & (POLLERR | POLLHUP | POLLNVAL)) {
        end_feed(watchdog);
        return;
    }
    if (watchdog->taken < XCB_SETUP_REQUEST) {
        char request[XCB_SETUP_REQUEST];
        ssize_t got = recv(feed.socket, request, XCB_SETUP_REQUEST - watchdog->taken, 0);
        if (got > 0)
            watchdog->taken += size_t(got);
        else if (got == 0 || (errno != EAGAIN && errno != EINTR))
            end_feed(watchdog);
        return;
    }
    // libxcb writes only after the reply was given to the watchdog.
    if (!__atomic_load_n(&feed.given, __ATOMIC_ACQUIRE)) {
        end_feed(watchdog);
        return;
    }
    ssize_t put = send(feed.socket, feed.bytes + watchdog->written,
                       feed.length - watchdog->written, MSG_NOSIGNAL);
    if (put > 0)
        watchdog->written += size_t(put);
    else if (errno != EAGAIN && errno != EINTR)
        end_feed(watchdog);
    if (watchdog->written == feed.length)
        end_feed(watchdog);  // what was written stays readable after the close
}

void* watch(void* argument)
{
    auto* watchdog = static_cast<X11Watchdog*>(argument);
    for (;;) {
        int64_t left = watchdog->deadline_ms - monotonic_ms();
        if (left <= 0) {
            shutdown(watchdog->socket, SHUT_RDWR);
            if (watchdog->feed.socket >= 0)
                shutdown(watchdog->feed.socket, SHUT_RDWR);
            break;
        }
        bool feeding = watchdog->feed.socket >= 0;
        short want = watchdog->taken < XCB_SETUP_REQUEST ? POLLIN : POLLOUT;
        pollfd watched[2] = {{watchdog->wake, POLLIN, 0}, {watchdog->feed.socket, want, 0}};
        int ready = poll(watched, feeding ? 2 : 1, int(left));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0 && watched[0].revents)
            break;
        if (ready > 0 && feeding && watched[1].revents)
            feed_step(watchdog, watched[1].revents);
    }
    end_feed(watchdog);
    return nullptr;
}

}  // namespace

bool x11_watchdog_start(X11Watchdog* watchdog, int socket, int64_t deadline_ms,
                        int feed_socket)
{
    watchdog->deadline_ms = deadline_ms;
    watchdog->feed.socket = feed_socket;
    watchdog->feed.bytes = nullptr;
    watchdog->feed.length = 0;
    __atomic_store_n(&watchdog->feed.given, false, __ATOMIC_RELAXED);
    watchdog->taken = 0;
    watchdog->written = 0;
    watchdog->wake = eventfd(0, EFD_CLOEXEC);
    watchdog->socket = fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (watchdog->wake < 0 || watchdog->socket < 0) {
        if (watchdog->wake >= 0)
            close(watchdog->wake);
        if (watchdog->socket >= 0)
            close(watchdog->socket);
        end_feed(watchdog);
        return false;
    }
    // The thread takes no signal: those of the host process are handled on
    // its own threads.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    bool started = pthread_create(&watchdog->thread, nullptr, watch, watchdog) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!started) {
        close(watchdog->wake);
        close(watchdog->socket);
        end_feed(watchdog);
    }
    return started;
}

void x11_watchdog_feed(X11Watchdog* watchdog, uint8_t* bytes, size_t length)
{
    watchdog->feed.bytes = bytes;
    watchdog->feed.length = length;
    __atomic_store_n(&watchdog->feed.given, true, __ATOMIC_RELEASE);
}

void x11_watchdog_stop(X11Watchdog* watchdog)
{
    uint64_t one = 1;
    while (write(watchdog->wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
    pthread_join(watchdog->thread, nullptr);
    free(watchdog->feed.bytes);  // given once the thread had ended the feed
    watchdog->feed.bytes = nullptr;
    close(watchdog->wake);
    close(watchdog->socket);
}
