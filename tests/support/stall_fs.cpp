// kova-test-stall-fs: a FUSE file system that serves one file and stalls
// on it as told, standing in for a network file system whose server
// stopped answering (an NFS or sshfs home).
//
//   kova-test-stall-fs MOUNTPOINT NAME CONTENT MODE
//
// serves the bytes of the file CONTENT as MOUNTPOINT/NAME. MODE says which
// request on that file is held unanswered: lookup (its name), open, read,
// or none. It writes "mounted" on stdout once the file system is mounted,
// and "held MODE" each time it begins to hold a request. A held request
// whose caller is killed is answered EINTR: without that, the kernel
// would keep the caller's process from ending until it is answered. The end of its
// standard input lets go: the held requests are answered, and no more are
// held. SIGTERM or SIGINT lets go too, unmounts and ends it.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string file_name;  // with its leading slash
std::string content;
const char* held_request = "none";
std::atomic<bool> let_go{false};
int let_go_pipe[2] = {-1, -1};  // readable, or hung up, once let go
fuse* served_fs = nullptr;
pthread_mutex_t say_lock = PTHREAD_MUTEX_INITIALIZER;

void say(const char* line)
{
    pthread_mutex_lock(&say_lock);
    printf("%s\n", line);
    fflush(stdout);
    pthread_mutex_unlock(&say_lock);
}

// Holds the calling request while its kind is the one to hold; false when
// the kernel interrupted it (its caller got a fatal signal), which is then
// answered EINTR, as NFS ends its waits for a process that is killed.
bool hold(const char* request)
{
    if (strcmp(request, held_request) != 0 || let_go)
        return true;
    say((std::string("held ") + request).c_str());
    pollfd released{let_go_pipe[0], POLLIN, 0};
    while (!let_go && poll(&released, 1, -1) < 0) {
        if (errno == EINTR && fuse_interrupted())
            return false;
    }
    return true;
}

void release_all()
{
    let_go = true;
    char byte = 1;
    (void)!write(let_go_pipe[1], &byte, 1);
}

void* watch_input(void*)
{
    char buffer[64];
    while (read(0, buffer, sizeof buffer) > 0) {
    }
    release_all();
    return nullptr;
}

void on_stop(int)
{
    release_all();
    if (served_fs)
        fuse_exit(served_fs);
}

void on_interrupt(int) {}

int fs_getattr(const char* path, struct stat* status, fuse_file_info*)
{
    memset(status, 0, sizeof *status);
    if (strcmp(path, "/") == 0) {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
        return 0;
    }
    if (path != file_name)
        return -ENOENT;
    if (!hold("lookup"))
        return -EINTR;
    status->st_mode = S_IFREG | 0644;
    status->st_nlink = 1;
    status->st_size = off_t(content.size());
    status->st_uid = getuid();
    status->st_gid = getgid();
    return 0;
}

int fs_open(const char* path, fuse_file_info* file)
{
    if (path != file_name)
        return -ENOENT;
    if (!hold("open"))
        return -EINTR;
    file->direct_io = 1;  // every read reaches this program
    return 0;
}

int fs_read(const char* path, char* into, size_t size, off_t offset, fuse_file_info*)
{
    if (path != file_name)
        return -ENOENT;
    if (!hold("read"))
        return -EINTR;
    if (offset < 0 || size_t(offset) >= content.size())
        return 0;
    size_t left = content.size() - size_t(offset);
    size_t count = size < left ? size : left;
    memcpy(into, content.data() + offset, count);
    return int(count);
}

// An interrupt from the kernel reaches the held request's thread.
void* fs_init(fuse_conn_info*, fuse_config* config)
{
    config->intr = 1;
    return nullptr;
}

bool read_content(const char* path)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
    fclose(file);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || !read_content(argv[3]) || pipe2(let_go_pipe, O_CLOEXEC) != 0) {
        fprintf(stderr, "usage: kova-test-stall-fs MOUNTPOINT NAME CONTENT "
                        "lookup|open|read|none\n");
        return 2;
    }
    file_name = std::string("/") + argv[2];
    held_request = argv[4];
    fuse_operations operations{};
    operations.getattr = fs_getattr;
    operations.open = fs_open;
    operations.read = fs_read;
    operations.init = fs_init;
    char* fuse_argv[] = {argv[0], nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, fuse_argv);
    fuse* fs = fuse_new(&args, &operations, sizeof operations, nullptr);
    if (!fs || fuse_mount(fs, argv[1]) != 0) {
        fprintf(stderr, "kova-test-stall-fs: cannot mount on %s\n", argv[1]);
        return 1;
    }
    served_fs = fs;
    struct sigaction stop {};
    stop.sa_handler = on_stop;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    // The signal by which libfuse tells a request's thread of its
    // interrupt: it only has to end the wait (no SA_RESTART).
    struct sigaction interrupt {};
    interrupt.sa_handler = on_interrupt;
    sigaction(SIGUSR1, &interrupt, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // The stop signals go to the threads of the loop, which see it end.
    sigset_t stops, previous;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    pthread_t input;
    pthread_create(&input, nullptr, watch_input, nullptr);
    pthread_detach(input);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    say("mounted");
    int served = fuse_loop_mt(fs, 0);
    fuse_unmount(fs);
    fuse_destroy(fs);
    return served == 0 ? 0 : 1;
}
