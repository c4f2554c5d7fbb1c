#include "script/code_arguments.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct RArgumentValues {
  RValue values[kScriptArgumentCount];
};

std::vector<std::unique_ptr<RArgumentValues>> arrays;
size_t depth = 0;

// Strings longer than this are freed when a call ends rather than kept for
// the next call at that nesting level.
constexpr size_t kKeptStringCapacity = 256;

// The unset value; a real is already one unless its number is not 0.
void Reset(RValue& v) {
  if (v.kind != 0 || !v.str.empty()) {
    v.kind = 0;
    if (v.str.capacity() > kKeptStringCapacity) std::string().swap(v.str);
    else v.str.clear();
  }
  v.real = 0.0;
}

}  // namespace

CArgumentArray::CArgumentArray() {
  if (depth == arrays.size()) arrays.push_back(std::make_unique<RArgumentValues>());
  values_ = arrays[depth++]->values;
}

CArgumentArray::~CArgumentArray() {
  for (int32_t i = 0; i < used_; ++i) Reset(values_[i]);
  --depth;
}
