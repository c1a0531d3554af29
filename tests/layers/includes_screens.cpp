// The publishing facade sits below the screens and cannot open a popup itself.
#include "screens/panel_manager.h"
