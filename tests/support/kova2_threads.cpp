// kova2-threads LIBRARY THREADS CALLS PATTERN OPTION ANSWER...: loads the
// REXX library with dlopen, as an interpreter does, and calls KOVA2 from
// THREADS threads at once, CALLS times each, thread t's call i being case
// (t + i) of the PATTERN OPTION ANSWER triples given ("-" for no option).
// Prints each wrong answer on its own line; exit 0 when every answer was
// the one expected, 1 otherwise, 2 on a usage or loading error. A program
// of its own so that the calls run as the desktop's user.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/kova2_at_once.h"
#include "tests/support/tsan_suppressions.h"

int main(int argc, char** argv)
{
    if (argc < 7 || (argc - 4) % 3 != 0) {
        fputs("usage: kova2-threads LIBRARY THREADS CALLS PATTERN OPTION ANSWER...\n", stderr);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto* kova2 = library ? reinterpret_cast<RexxFunctionHandler*>(dlsym(library, "KOVA2"))
                          : nullptr;
    if (!kova2) {
        fprintf(stderr, "kova2-threads: %s\n", dlerror());
        return 2;
    }
    int threads = atoi(argv[2]);
    int calls = atoi(argv[3]);
    std::vector<Kova2Case> cases;
    for (int i = 4; i + 2 < argc; i += 3)
        cases.push_back({argv[i], strcmp(argv[i + 1], "-") == 0 ? nullptr : argv[i + 1],
                         argv[i + 2]});
    std::vector<std::string> wrong =
        kova2_calls_at_once(kova2, cases.data(), cases.size(), threads, calls);
    for (const std::string& line : wrong)
        printf("%s\n", line.c_str());
    dlclose(library);
    return wrong.empty() ? 0 : 1;
}
