// The power-ups sit on the session and the screens; neither can reach them.
#include "powerups/surprise_box.h"
