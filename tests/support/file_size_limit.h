// A test's code run under a file-size limit (`ulimit -f`), in a child process that ignores the
// signal as the programs do at their start.
#pragma once

#include <sys/resource.h>

#include <functional>

#include "platform/safe_save.h"
#include "support/child_process.h"

// The code body returns in the child with the limit in bytes; -1 when the child did not live on
// to exit (the test then fails), 125 when the limit could not be set.
inline int RunUnderFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
    return RunInChild(
        [&] {
            IgnoreFileSizeSignal();
            struct rlimit small {};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = limit;
            return setrlimit(RLIMIT_FSIZE, &small) == 0 ? body() : 125;
        },
        -1);
}
