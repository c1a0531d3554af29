/*
 * The handler only stores the signal's number in a flag that QuitSignal reads, so no quitting is
 * done inside the handler.
 */
#include "app/quit_signals.h"

#include <signal.h>

#include <initializer_list>

namespace ambrel::app {

namespace {
volatile sig_atomic_t gQuitSignal = 0;

void OnQuitSignal(int sig) {
    // The first signal is kept; later ones change nothing.
    if (gQuitSignal == 0) gQuitSignal = sig;
}
}  // namespace

void CatchQuitSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int QuitSignal() { return gQuitSignal; }

}  // namespace ambrel::app
