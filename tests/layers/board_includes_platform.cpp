// Game code cannot reach a backend.
#include "platform/headless/headless.h"
