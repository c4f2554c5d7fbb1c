// Reaches for the desktop's header wherever the machine offers it: the
// build of ui/ is not given SDL's directory, but another layer's is.
#if __has_include(<SDL.h>)
#include <SDL.h>
#endif
