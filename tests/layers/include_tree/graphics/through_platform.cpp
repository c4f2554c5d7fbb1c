// A header of the machine that a header of platform/ wraps.
#include "platform/leaky.h"
