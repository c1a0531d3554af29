// The base cannot reach the folders built on it.
#include "pieces/hex_group.h"
