// The power-ups use the session, the tutorial and the popups below them.
#include "screens/panel_manager.h"
#include "session/game_manager.h"
#include "session/tip_controller.h"
