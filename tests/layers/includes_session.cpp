// A folder below the session cannot reach it: not the board and its pieces, not the
// screens the session drives.
#include "session/game_manager.h"
