#include "app/quit_signals.h"

#include <semaphore.h>
#include <signal.h>

#include <cerrno>
#include <initializer_list>
#include <mutex>
#include <thread>

namespace ambrel::app {

namespace {
volatile sig_atomic_t gQuitSignal = 0;
// The handler may only post a semaphore; a thread waiting on it passes the word on.
sem_t gPosted;
bool gPostedReady = false;
std::mutex gWakeMutex;
std::function<void()> gWake;

void OnQuitSignal(int sig) {
    if (gQuitSignal == 0) gQuitSignal = sig;
    if (gPostedReady) sem_post(&gPosted);
}
}  // namespace

void CatchQuitSignals() {
    if (!gPostedReady) gPostedReady = sem_init(&gPosted, 0, 0) == 0;
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

int QuitSignal() { return gQuitSignal; }

void WakeOnQuitSignal(std::function<void()> wake) {
    static bool watching = false;
    {
        std::lock_guard<std::mutex> lock(gWakeMutex);
        gWake = std::move(wake);
    }
    if (watching || !gPostedReady) return;
    watching = true;
    // Blocked until a signal: no wake-ups of its own. It stays until the process ends.
    std::thread([] {
        for (;;) {
            while (sem_wait(&gPosted) != 0 && errno == EINTR) {
            }
            std::lock_guard<std::mutex> lock(gWakeMutex);
            if (gWake) gWake();
        }
    }).detach();
}

}  // namespace ambrel::app
