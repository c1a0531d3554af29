// Resolution cannot reach the publishing facade above it.
#include "services/publishing_service.h"
