/*
 * Defines a constant-initialised argument pool and its growth step.
 */
#include "script/arguments.h"

#include <string>

constinit RArgumentPool ArgumentPool;

// CArgumentArray calls this only when depth equals arrays.size(), so each new nesting level gets
// one fresh array.
void RArgumentPool::Grow() { arrays.push_back(std::make_unique<RValues>()); }
