// The session drives the screens and the services below it.
#include "screens/camera_size_control.h"
#include "screens/panel_manager.h"
#include "services/publishing_service.h"
#include "session/game_manager.h"
