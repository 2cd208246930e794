// kova-delay-proxy SERVER LISTEN: the delaying proxy as a program of its
// own, for desktops that judge a client by its process: KWin grants its
// window management by the client's executable, and a session bus admits
// only its own user. Run as that user, from a copy that KWin grants when
// the route needs it. Prints "ready" once it listens at LISTEN (a unix
// socket path) in front of SERVER; each line "N" on stdin then holds every
// chunk N microseconds and is answered "delay N"; end of stdin stops it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/delay_proxy.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fputs("usage: kova-delay-proxy SERVER LISTEN\n", stderr);
        return 2;
    }
    DelayProxy proxy{};
    unlink(argv[2]);
    if (!delay_proxy_start_at(&proxy, argv[1], argv[2])) {
        fprintf(stderr, "kova-delay-proxy: cannot listen at %s\n", argv[2]);
        return 1;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    printf("ready\n");
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        int delay_us = atoi(line);
        delay_proxy_set_delay(&proxy, delay_us);
        printf("delay %d\n", delay_us);
    }
    delay_proxy_stop(&proxy);
    unlink(argv[2]);
    return 0;
}
