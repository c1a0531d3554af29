// Game code may use the board and the engine.
#include "board/hex_grid_manager.h"
#include "engine/world.h"
