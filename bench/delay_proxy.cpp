// The delaying proxy: one thread, one ppoll loop over every connection. Each
// chunk read is stamped with its due time (read time + delay) and written to
// the other side in order once due; chunks wait behind each other, so a
// stream of them is late by the delay once, not once per chunk.
#include "bench/delay_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <deque>
#include <vector>

namespace {

constexpr size_t CHUNK_MAX = 65536;
constexpr size_t LINKS_MAX = 64;

int64_t now_ns()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Chunk {
    int64_t due_ns;
    std::vector<unsigned char> bytes;
    size_t sent;
};

// One direction of a connection: read from `from`, written to `to`.
struct Stream {
    int from;
    int to;
    std::deque<Chunk> queue;
    bool ended;      // `from` gave end of file or an error
    bool hung_up;    // and was closed both ways: nothing sent to it arrives
    bool shut;       // `to` was told there is no more
    bool blocked;    // `to` would not take more; wait for POLLOUT
};

struct Link {
    Stream up;       // client to server
    Stream down;     // server to client
    bool broken;
};

void set_nonblocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

int connect_server(const char* path)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    static_assert(sizeof address.sun_path == sizeof DelayProxy{}.server_path);
    memcpy(address.sun_path, path, sizeof address.sun_path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    set_nonblocking(fd);
    return fd;
}

void accept_client(DelayProxy* proxy, std::vector<Link>* links)
{
    int client = accept4(proxy->listener, nullptr, nullptr,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0)
        return;
    int server = links->size() < LINKS_MAX ? connect_server(proxy->server_path) : -1;
    if (server < 0) {
        close(client);
        return;
    }
    int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    links->push_back({{client, server, {}, false, false, false, false},
                      {server, client, {}, false, false, false, false}, false});
    proxy->accepted++;
}

void read_chunk(DelayProxy* proxy, Stream* stream, Link* link, short revents)
{
    Chunk chunk{0, std::vector<unsigned char>(CHUNK_MAX), 0};
    ssize_t got = recv(stream->from, chunk.bytes.data(), CHUNK_MAX, 0);
    if (got > 0) {
        chunk.bytes.resize(size_t(got));
        chunk.due_ns = now_ns() + proxy->delay_ns.load();
        stream->queue.push_back(std::move(chunk));
    } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        stream->ended = true;
        stream->hung_up = (revents & POLLHUP) != 0;
        if (got < 0)
            link->broken = true;
    }
}

// Writes what is due; passes the end on once the queue is empty.
void write_due(Stream* stream, Link* link, int64_t now)
{
    stream->blocked = false;
    while (!stream->queue.empty() && stream->queue.front().due_ns <= now) {
        Chunk* head = &stream->queue.front();
        ssize_t put = send(stream->to, head->bytes.data() + head->sent,
                           head->bytes.size() - head->sent,
                           MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && (errno == EAGAIN || errno == EINTR)) {
            stream->blocked = true;
            return;
        }
        if (put < 0) {
            link->broken = true;
            return;
        }
        head->sent += size_t(put);
        if (head->sent == head->bytes.size())
            stream->queue.pop_front();
    }
    if (stream->queue.empty() && stream->ended && !stream->shut) {
        shutdown(stream->to, SHUT_WR);
        stream->shut = true;
    }
}

// Each direction is done once its end was passed on, or once its reader
// has gone: a peer that only half-closes (sway's IPC keeps a connection
// whose client ended) would otherwise hold the link for ever.
bool finished(const Link& link)
{
    return link.broken || ((link.up.shut || link.down.hung_up) &&
                           (link.down.shut || link.up.hung_up));
}

void add_poll(std::vector<pollfd>* polls, int fd, short events)
{
    polls->push_back({fd, events, 0});
}

void* serve(void* argument)
{
    DelayProxy* proxy = static_cast<DelayProxy*>(argument);
    // Timer slack would make each hold up to 50 us longer than asked.
    prctl(PR_SET_TIMERSLACK, 1UL);
    std::vector<Link> links;
    std::vector<pollfd> polls;
    for (;;) {
        int64_t now = now_ns();
        for (Link& link : links) {
            write_due(&link.up, &link, now);
            write_due(&link.down, &link, now);
        }
        for (size_t i = links.size(); i-- > 0;)
            if (finished(links[i])) {
                close(links[i].up.from);
                close(links[i].down.from);
                links.erase(links.begin() + long(i));
            }

        // Wake for the first chunk that is due and not held up by its reader.
        int64_t wake_at = -1;
        polls.clear();
        add_poll(&polls, proxy->wake_read, POLLIN);
        add_poll(&polls, proxy->listener, POLLIN);
        for (Link& link : links)
            for (Stream* stream : {&link.up, &link.down}) {
                // Two entries per stream; -1 is ignored, so that a hung-up
                // socket wakes no one once its end has been read.
                add_poll(&polls, stream->ended ? -1 : stream->from, POLLIN);
                add_poll(&polls, stream->blocked ? stream->to : -1, POLLOUT);
                if (!stream->blocked && !stream->queue.empty() &&
                    (wake_at < 0 || stream->queue.front().due_ns < wake_at))
                    wake_at = stream->queue.front().due_ns;
            }
        timespec timeout{};
        if (wake_at >= 0) {
            int64_t left = wake_at - now_ns();
            if (left < 0)
                left = 0;
            timeout = {time_t(left / 1000000000), long(left % 1000000000)};
        }
        if (ppoll(polls.data(), polls.size(), wake_at >= 0 ? &timeout : nullptr,
                  nullptr) < 0 && errno != EINTR)
            break;
        if (polls[0].revents)
            break;
        size_t at = 2;
        for (Link& link : links)
            for (Stream* stream : {&link.up, &link.down}) {
                if (polls[at].fd >= 0 && polls[at].revents)
                    read_chunk(proxy, stream, &link, polls[at].revents);
                at += 2;
            }
        if (polls[1].revents & POLLIN)
            accept_client(proxy, &links);
    }
    for (Link& link : links) {
        close(link.up.from);
        close(link.down.from);
    }
    return nullptr;
}

int listen_on(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

namespace {

int listen_at(const char* path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (strlen(path) >= sizeof address.sun_path)
        return -1;
    memcpy(address.sun_path, path, strlen(path));
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool set_server(DelayProxy* proxy, const char* server_path)
{
    proxy->listener = -1;
    proxy->display = -1;
    proxy->delay_ns = 0;
    proxy->accepted = 0;
    if (strlen(server_path) >= sizeof proxy->server_path)
        return false;
    memset(proxy->server_path, 0, sizeof proxy->server_path);
    memcpy(proxy->server_path, server_path, strlen(server_path));
    return true;
}

// Starts the thread over proxy->listener; closes it when that fails.
bool start_serving(DelayProxy* proxy)
{
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
        close(proxy->listener);
        proxy->listener = -1;
        return false;
    }
    proxy->wake_read = wake[0];
    proxy->wake = wake[1];
    // The thread takes no signals: they are the main thread's to handle.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    bool started = pthread_create(&proxy->worker, nullptr, serve, proxy) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (!started) {
        close(wake[0]);
        close(wake[1]);
        close(proxy->listener);
        proxy->listener = -1;
    }
    return started;
}

}  // namespace

bool delay_proxy_start(DelayProxy* proxy, const char* server_path, int first,
                       int last)
{
    if (!set_server(proxy, server_path))
        return false;
    for (int m = first; m <= last && proxy->listener < 0; m++) {
        proxy->listener = listen_on(6000 + m);
        proxy->display = m;
    }
    return proxy->listener >= 0 && start_serving(proxy);
}

bool delay_proxy_start_at(DelayProxy* proxy, const char* server_path,
                          const char* listen_path)
{
    if (!set_server(proxy, server_path))
        return false;
    proxy->listener = listen_at(listen_path);
    return proxy->listener >= 0 && start_serving(proxy);
}

void delay_proxy_set_delay(DelayProxy* proxy, int delay_us)
{
    proxy->delay_ns = int64_t(delay_us) * 1000;
}

void delay_proxy_stop(DelayProxy* proxy)
{
    if (proxy->listener < 0)
        return;
    char stop = 1;
    ssize_t written = write(proxy->wake, &stop, 1);
    (void)written;
    pthread_join(proxy->worker, nullptr);
    close(proxy->wake);
    close(proxy->wake_read);
    close(proxy->listener);
    proxy->listener = -1;
}
