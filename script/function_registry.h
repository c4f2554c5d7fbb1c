// The built-in function registry: names, handlers and argument counts.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "script/value.h"

// Function id ranges: built-ins below 100000, then scripts, then extension
// functions.
constexpr int32_t kScriptFunctionIdBase = 100000;
constexpr int32_t kExtensionFunctionIdBase = 500000;
// The most arguments a call passes.
constexpr int32_t kMaxCallArguments = 16;

// The real form of a built-in that computes a real from real arguments and
// nothing else (it reads and changes no state): its value for argc reals,
// or false where the built-in reports an error instead (the caller then
// leaves the call to the handler, which reports it). Code compiled to
// registers calls it without making values.
using TRealFunction = bool (*)(const double* args, int argc, double& result);

// The names of a built-in's arguments, in order, as the functions reference
// shows them to authors: ", " between names, one name per argument of a
// fixed count, and "..." as the last item of a function that takes any
// number ("str, ..."); "" for none. A literal: entries keep the pointer.
struct RBuiltinFunction {
  std::string name;
  TFunctionHandler handler = nullptr;
  int32_t argument_count = 0;  // -1: any number from 0 to 16
  TRealFunction real = nullptr;  // set for built-ins of the kind above
  const char* arguments = "";  // the names above
};

// Appends an entry; its index is the function id. Only the families'
// registration calls it, from the program's start-up.
void RegisterFunction(const std::string& name, TFunctionHandler handler, int32_t argument_count,
                      const char* arguments = "", TRealFunction real = nullptr);
// One row of a family's table of functions, registered in table order.
struct RFunctionRow {
  const char* name;
  TFunctionHandler handler;
  int32_t argument_count;
  const char* arguments;  // the argument names, as in RBuiltinFunction
};
void RegisterFunctions(std::span<const RFunctionRow> rows);
// For a family whose groups interleave: registers, in the order of the
// names, each name's row from the first group that has one (a name no group
// has is skipped).
void RegisterFunctionsInOrder(std::span<const char* const> names,
                              std::span<const std::span<const RFunctionRow>> groups);
int32_t FunctionCount();
const RBuiltinFunction* GetBuiltinFunction(int32_t id);
// -100 for an unknown id, -1 for scripts, else the registered count.
int32_t FunctionArgCount(int32_t id);
// Scripts first (100000 + index), then extension functions (500000 + index),
// then the registry; false and -1 when none has the name.
bool FindFunction(const std::string& name, int32_t& id);
// The registry part of the lookup alone: first entry with the exact name.
bool FindBuiltinFunction(const std::string& name, int32_t& id);
