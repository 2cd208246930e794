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
#include <thread>
#include <vector>

#include <rexxsaa.h>

#include "tests/support/tsan_libsystemd.h"

namespace {

struct Case {
    const char* pattern;
    const char* option;  // nullptr: none
    const char* answer;
};

std::string call(RexxFunctionHandler* kova2, const Case& asked)
{
    RXSTRING arguments[2] = {
        {strlen(asked.pattern), const_cast<char*>(asked.pattern)},
        {asked.option ? strlen(asked.option) : 0, const_cast<char*>(asked.option)}};
    char buffer[256];
    RXSTRING result{sizeof buffer, buffer};
    if (kova2("KOVA2", asked.option ? 2 : 1, arguments, "", &result) != 0)
        return "invalid call";
    return std::string(result.strptr, result.strlength);
}

}  // namespace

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
    std::vector<Case> cases;
    for (int i = 4; i + 2 < argc; i += 3)
        cases.push_back({argv[i], strcmp(argv[i + 1], "-") == 0 ? nullptr : argv[i + 1],
                         argv[i + 2]});
    std::vector<std::vector<std::string>> wrong(static_cast<size_t>(threads));
    std::vector<std::thread> running;
    for (int t = 0; t < threads; t++)
        running.emplace_back([&, t] {
            for (int i = 0; i < calls; i++) {
                const Case& asked = cases[size_t(t + i) % cases.size()];
                std::string answer = call(kova2, asked);
                if (answer != asked.answer)
                    wrong[size_t(t)].push_back(std::string(asked.pattern) + " gave " + answer);
            }
        });
    bool right = true;
    for (int t = 0; t < threads; t++) {
        running[size_t(t)].join();
        for (const std::string& line : wrong[size_t(t)]) {
            printf("thread %d: %s\n", t, line.c_str());
            right = false;
        }
    }
    dlclose(library);
    return right ? 0 : 1;
}
