// Runs a call with file descriptor 2 on /dev/null, for the usage box that
// a front end writes there; reports still reach the real standard error
// through report_fd.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include "tests/fuzz/fuzz_input.h"

template <typename Call>
auto with_quiet_stderr(Call call)
{
    report_fd();
    static int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    int saved = dup(2);
    dup2(null, 2);
    auto result = call();
    dup2(saved, 2);
    close(saved);
    return result;
}
