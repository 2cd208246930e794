// Runs code with file descriptor 2 on a SOCK_SEQPACKET socket, which keeps
// the boundary of every write(2), and hands back one string per write.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

struct StderrCapture {
    int saved;
    int reader;
};

inline StderrCapture stderr_capture_begin()
{
    int pair[2];
    socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair);
    StderrCapture capture{dup(2), pair[0]};
    dup2(pair[1], 2);
    close(pair[1]);
    return capture;
}

inline std::vector<std::string> stderr_capture_end(StderrCapture capture)
{
    dup2(capture.saved, 2);
    close(capture.saved);
    std::vector<std::string> writes;
    char buffer[4096];
    for (;;) {
        ssize_t got = recv(capture.reader, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got <= 0)
            break;
        writes.emplace_back(buffer, size_t(got));
    }
    close(capture.reader);
    return writes;
}
