// kova_dlopen_time LIBRARY [lazy]: the microseconds that loading the
// library (and what it needs) takes in a fresh process, as a backend
// module that linked it would pay at each start: with RTLD_NOW, as kova
// loads its modules, or with RTLD_LAZY. Exit 1 when it does not load.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <ctime>

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 3 && strcmp(argv[2], "lazy") == 0))
        return 2;
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    void* library = dlopen(argv[1], (argc == 3 ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL);
    clock_gettime(CLOCK_MONOTONIC, &end);
    printf("%.1f\n", double(end.tv_sec - start.tv_sec) * 1e6 +
                         double(end.tv_nsec - start.tv_nsec) / 1e3);
    return library ? 0 : 1;
}
