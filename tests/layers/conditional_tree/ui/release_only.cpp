// Names a header of the machine only where the build defines NDEBUG.
#ifdef NDEBUG
#include <dlfcn.h>
#endif
