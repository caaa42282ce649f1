// A GUI test program without a display stops at once with a failure. Reporting its tests as
// skipped would let the test command pass without running them.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

// A display that many test programs share at once can refuse a connection for a moment; the program
// then starts again, a few times, before it gives up. Nothing but the test runner has run by then.
inline void StartAgainOnTheDisplay() {
    const char* tries = std::getenv("CVL_DISPLAY_TRIES");
    const int done = tries ? std::atoi(tries) : 0;
    if (done >= 3) return;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        args.push_back(all.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (args.empty()) return;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    setenv("CVL_DISPLAY_TRIES", std::to_string(done + 1).c_str(), 1);
    std::fprintf(stderr, "the toolkit could not start on display %s: starting again\n", std::getenv("DISPLAY"));
    std::fflush(nullptr);
    sleep(1);
    execv("/proc/self/exe", argv.data());
}

// Call with whether the toolkit started; returns only when it did.
inline void RequireDisplay(bool started) {
    if (started && HasDisplay()) return;
    if (HasDisplay()) StartAgainOnTheDisplay();
    std::fputs("no display: run the GUI tests under xvfb-run\n", stderr);
    std::fflush(nullptr);
    std::_Exit(1);
}
