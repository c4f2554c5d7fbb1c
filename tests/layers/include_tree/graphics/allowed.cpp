// Everything here may be included from graphics/.
#include "sibling.h"
#include "base/plain.h"
#include <base/plain.h>
#include "../graphics/sibling.h"
#include <cmath>
#include <vector>
#include <stdint.h>
