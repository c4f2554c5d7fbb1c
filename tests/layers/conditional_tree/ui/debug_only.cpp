// The branch the build does not take is read too.
#ifndef NDEBUG
#include <termios.h>
#endif
