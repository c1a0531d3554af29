// SIGTERM, SIGINT and SIGHUP ask the game to quit; the frame loop notices and runs the same
// quit as closing the window, so what the game saves at quit is saved.
#pragma once

namespace ambrel::app {

// Installs the handlers; call before any library that would install its own.
void CatchQuitSignals();
// The signal that asked to quit, or 0.
int QuitSignal();

}  // namespace ambrel::app
