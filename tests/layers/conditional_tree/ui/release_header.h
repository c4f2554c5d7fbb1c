#pragma once
// A header no file compiles on its own, read with its layer's flags.
#ifdef NDEBUG
#include <sys/mman.h>
#endif
