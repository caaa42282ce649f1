// A test's code run in a child process of its own (under limits it sets there), so that what the
// limits do to it cannot harm the test program.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

// The code child returns, as its process's exit code; fault when the child did not live on to exit
// (the test then fails).
inline int RunInChild(const std::function<int()>& child, int fault) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "no child process";
        return fault;
    }
    if (pid == 0) {
        const int outcome = child();
        std::fflush(nullptr);
        _exit(outcome);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        ADD_FAILURE() << "the child did not live on: signal " << WTERMSIG(status);
        return fault;
    }
    return WEXITSTATUS(status);
}
