// Argument arrays for calls: one array of 16 values per nesting level,
// reused from call to call so a call neither builds nor destroys values.
// A built-in function reads its arguments from one; a script runs with one
// as its script arguments, so a script call saves and restores nothing: the
// caller's arguments stay in the caller's array.
#pragma once

#include <cstdint>

#include "script/script_state.h"

// Takes the array of the next nesting level. Giving it back resets the
// slots marked used to the unset value (real 0, empty string).
class CArgumentArray {
 public:
  // Every slot holds the unset value.
  CArgumentArray() : CArgumentArray(0) {}
  // The slots from `count` on hold the unset value; the ones below hold
  // reals without text, for the caller to fill.
  explicit CArgumentArray(int32_t count) {
    RArgumentPool& pool = g_script.argument_pool;
    if (pool.depth == pool.arrays.size()) [[unlikely]] pool.Grow();
    RArgumentPool::RValues& array = *pool.arrays[pool.depth++];
    values_ = array.values;
    if (array.dirty > count) [[unlikely]] {
      for (int32_t i = count; i < array.dirty; ++i) values_[i].real = 0.0;
    }
    array.dirty = count;
  }
  ~CArgumentArray() {
    for (int32_t i = 0; i < used_; ++i) RArgumentPool::Reset(values_[i]);
    --g_script.argument_pool.depth;
  }
  CArgumentArray(const CArgumentArray&) = delete;
  CArgumentArray& operator=(const CArgumentArray&) = delete;

  RValue* values() const { return values_; }
  // Slots 0 .. n-1 may hold texts (or any value, for UseAll).
  void Use(int32_t n) { used_ = n; }
  int32_t used() const { return used_; }
  // Any slot may hold a value (a script ran with the array and code outside
  // the interpreter may have written any argument).
  void UseAll() { used_ = kScriptArgumentCount; }

 private:
  RValue* values_;
  int32_t used_ = 0;
};
