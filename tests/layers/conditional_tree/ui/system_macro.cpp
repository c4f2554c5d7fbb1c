// Names a header of the machine only where a standard header has defined
// the macro it tests.
#include <cstdint>
#ifdef INT32_MAX
#include <unistd.h>
#endif
