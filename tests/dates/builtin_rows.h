// Calls a built-in of a family's rows by name, straight through its handler.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "script/function_registry.h"
#include "script/value.h"

namespace datestest {

inline TFunctionHandler HandlerOf(std::span<const RFunctionRow> rows, const std::string& name) {
  for (const RFunctionRow& row : rows)
    if (name == row.name) return row.handler;
  ADD_FAILURE() << "no built-in " << name;
  return nullptr;
}

// The result of name(args...); the handler sees the 16 argument slots a call
// from code passes.
inline RValue CallBuiltin(std::span<const RFunctionRow> rows, const std::string& name, std::vector<RValue> args) {
  RValue result;
  TFunctionHandler handler = HandlerOf(rows, name);
  if (handler == nullptr) return result;
  const int count = int(args.size());
  args.resize(16);
  handler(nullptr, nullptr, count, args.data(), result);
  return result;
}

}  // namespace datestest
