// Game code cannot use SDL, not even one of its small headers.
#include <SDL2/SDL_rect.h>
