#include "graphics/sibling.h"
