#include "script/arguments.h"

#include <string>

constinit RArgumentPool ArgumentPool;

namespace {

// Strings longer than this are freed when a call ends rather than kept for
// the next call at that nesting level.
constexpr size_t kKeptStringCapacity = 256;

}  // namespace

void RArgumentPool::Grow() { arrays.push_back(std::make_unique<RValues>()); }

void RArgumentPool::ResetString(RValue& v) {
  v.kind = 0;
  if (v.str.capacity() > kKeptStringCapacity) std::string().swap(v.str);
  else v.str.clear();
}
