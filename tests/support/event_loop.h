// GUI tests wait for a state of the program or the display (a window shown, a menu mapped, an item
// placed), never for a time or a number of rounds, which a busy machine stretches past.
#pragma once

#include <wx/app.h>
#include <wx/utils.h>

#include <chrono>
#include <functional>

// The toolkit's events, as its event loop serves them.
inline void ServeEvents() {
    wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
}

// Serves the events until done() holds; false when it never does. The bound keeps a state that never
// comes from holding the test to its time limit, where it would fail without a word; it is no wait of
// its own, and a state that comes at all comes well inside it.
inline bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& serve = ServeEvents) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > bound) return done();
        serve();
        // The cores to the program's own threads and the display between looks.
        wxMilliSleep(2);
    }
    return true;
}
