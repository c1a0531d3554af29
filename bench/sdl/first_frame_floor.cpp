// The least a program can do to show a first frame through SDL's X11 window surface: start
// video, open a 540x960 window, fill its surface, present, quit. Linked against SDL alone,
// it is the floor the game's launch-to-first-frame figure is judged against. It skips what
// the game skips too (the compose table, launching a session bus), so the two compare.
//   ambrel_first_frame_floor   (prints "first-present <wall seconds>" on stdout)
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main() {
    if (!std::getenv("XCOMPOSEFILE")) setenv("XCOMPOSEFILE", "/dev/null", 1);
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // Without it SDL backs the window surface with an OpenGL texture, which alone costs
    // more than everything else here.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "first_frame_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* w = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, 0);
    SDL_Surface* s = w ? SDL_GetWindowSurface(w) : nullptr;
    if (!s) {
        std::fprintf(stderr, "first_frame_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 30, 40, 60));
    SDL_UpdateWindowSurface(w);
    double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::printf("first-present %.6f\n", wall);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
