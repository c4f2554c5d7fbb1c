#pragma once
// Wraps a header of the machine for the layers above.
#include <fcntl.h>
