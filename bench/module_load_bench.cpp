// kova_module_load_bench: what each of kova's backend modules costs a
// fresh process to load, as the session loads it (RTLD_NOW) and bound
// lazily (RTLD_LAZY), in interleaved rounds. A module linked with bind now
// (-z now) resolves its own calls at its load either way; RTLD_NOW binds
// the libraries it needs that were not linked so (libxcb,
// libwayland-client, libffi, yajl) as well, so that a library without a
// call the module needs fails the load, and the request with it, where a
// lazy binding would end the process mid-request with the dynamic
// loader's message on standard error.
#include <cstdio>
#include <vector>

#include "bench/bench_run.h"

namespace {

constexpr int ROUNDS = 10;
constexpr int LOADS = 30;  // each way, each round

const char* const MODULES[] = {KOVA_MODULE_PATHS};

}  // namespace

int main()
{
    catch_stop_signals();
    printf("a fresh process's dlopen of each module, median of %d, in us\n",
           ROUNDS * LOADS);
    printf("  %-28s %8s %8s %10s\n", "module", "now", "lazy", "lazy/now");
    for (const char* module : MODULES) {
        std::vector<double> us[2];
        for (int round = 0; round < ROUNDS && !stop_signal; round++)
            for (int i = 0; i < 2 * LOADS && !stop_signal; i++) {
                bool lazy = (i + round) % 2 == 1;
                double once = dlopen_once_us(KOVA_DLOPEN_TIME_PATH, module, lazy);
                if (once == 0) {
                    fprintf(stderr, "kova_module_load_bench: %s does not load\n", module);
                    return 1;
                }
                us[lazy].push_back(once);
            }
        if (stop_signal)
            return 1;
        double now = percentile(us[0], 0.5), lazy = percentile(us[1], 0.5);
        const char* name = module;
        for (const char* at = module; *at; at++)
            if (*at == '/')
                name = at + 1;
        printf("  %-28s %8.1f %8.1f %10.3f\n", name, now, lazy, lazy / now);
    }
    return 0;
}
