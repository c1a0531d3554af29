// The economy and the power-ups stand side by side on the session: neither reaches the other.
#include "economy/shop.h"
