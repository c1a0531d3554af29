// SIGTERM, SIGINT and SIGHUP ask the game to quit; the frame loop notices and runs the same
// quit as closing the window, so what the game saves at quit is saved.
#pragma once

#include <functional>

namespace ambrel::app {

// Installs the handlers; call before any library that would install its own.
void CatchQuitSignals();
// The signal that asked to quit, or 0.
int QuitSignal();
// Called on a thread of its own when a quit signal comes, so that a still window's wait
// for its next event ends at once (empty: nothing is called). After CatchQuitSignals.
void WakeOnQuitSignal(std::function<void()> wake);

}  // namespace ambrel::app
