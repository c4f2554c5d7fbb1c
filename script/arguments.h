// Argument arrays for calls: one array of 16 values per nesting level,
// reused from call to call so a call neither builds nor destroys values.
// A built-in function reads its arguments from one; a script runs with one
// as its script arguments, so a script call saves and restores nothing: the
// caller's arguments stay in the caller's array.
#pragma once

#include <cstdint>

#include "script/script_state.h"

// Takes the array of the next nesting level; every slot holds the unset
// value (real 0, empty string). Giving it back resets the slots marked used.
class CArgumentArray {
 public:
  CArgumentArray() {
    RArgumentPool& pool = g_script.argument_pool;
    if (pool.depth == pool.arrays.size()) [[unlikely]] pool.Grow();
    values_ = pool.arrays[pool.depth++]->values;
  }
  ~CArgumentArray() {
    for (int32_t i = 0; i < used_; ++i) RArgumentPool::Reset(values_[i]);
    --g_script.argument_pool.depth;
  }
  CArgumentArray(const CArgumentArray&) = delete;
  CArgumentArray& operator=(const CArgumentArray&) = delete;

  RValue* values() const { return values_; }
  // Slots 0 .. n-1 may hold values.
  void Use(int32_t n) { used_ = n; }
  // Any slot may hold a value (a script ran with the array and code outside
  // the interpreter may have written any argument).
  void UseAll() { used_ = kScriptArgumentCount; }

 private:
  RValue* values_;
  int32_t used_ = 0;
};
