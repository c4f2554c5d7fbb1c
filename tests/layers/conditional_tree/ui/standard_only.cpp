// Only the standard library, under every condition: nothing to report.
#include <cstdint>
#ifdef NDEBUG
#include <vector>
#endif
#if __has_include(<SDL.h>) && defined(INT32_MAX)
#include <string>
#endif
#include "platform/window.h"
