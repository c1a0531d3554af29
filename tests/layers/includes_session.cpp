// The board and its pieces cannot reach the session above them.
#include "session/game_manager.h"
