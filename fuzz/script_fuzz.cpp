// Feeds bytes to the script compiler and runs what compiles, as a program and
// as an expression, with bounded steps, strings and array elements.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <set>

#include "core/world/instance.h"
#include "core/world/room_instances.h"
#include "script/error_report.h"
#include "script/interpreter.h"
#include "script/function_registry.h"
#include "script/value.h"
#include "script/operators.h"
#include "script/variable_list.h"
#include "script/variables.h"

namespace {

// Only built-ins without effects outside the process may run: the fuzzer
// must never delete files, start programs or open windows.
bool CallsOnlySafeFunctions(const RToken& node) {
  static const std::set<std::string> safe = {
      "abs", "sign", "round", "floor", "ceil", "frac", "sqrt", "sqr", "power", "exp", "ln", "log2", "log10",
      "sin", "cos", "tan", "arcsin", "arccos", "arctan", "arctan2", "degtorad", "radtodeg", "min", "max",
      "mean", "median", "choose", "clamp", "is_real", "is_string", "real", "string", "string_format", "chr",
      "ord", "string_length", "string_pos", "string_copy", "string_char_at", "string_delete", "string_insert",
      "string_replace", "string_replace_all", "string_count", "string_lower", "string_upper",
      "string_repeat", "string_letters", "string_digits", "string_lettersdigits", "point_distance",
      "point_direction", "lengthdir_x", "lengthdir_y", "random", "random_range", "irandom", "irandom_range",
  };
  if (node.kind == kNodeCall) {
    const RBuiltinFunction* f = GetBuiltinFunction(node.index);
    if (f == nullptr || safe.count(f->name) == 0) return false;
  }
  for (const RToken& child : node.children) {
    if (!CallsOnlySafeFunctions(child)) return false;
  }
  return true;
}

void RunOnce(const std::string& source, bool expression, CInstance* self) {
  CCode code(source, expression);
  if (!code.Compile() || !CallsOnlySafeFunctions(code.root())) return;
  g_script.step_budget = 20000;
  g_script.element_budget = 200000;
  RValue result;
  ExecuteCode(self, self, &code, result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  static bool prepared = false;
  if (!prepared) {
    prepared = true;
    g_script.max_string_length = 1 << 16;
    // Errors of handlers go to a recorder, never to a window.
    SetErrorOutput({ErrorOutput().settings, [](const std::string&, bool) { return false; }});
  }
  InitGlobalVariables();
  CRoomInstances room;
  CInstance self(100001, 0, 0, 0);
  CInstance other(100002, 0, 0, 1);
  room.Add(&self);
  room.Add(&other);
  SetCurrentRoomInstances(&room);
  std::string source(reinterpret_cast<const char*>(data), size);
  RunOnce(source, false, &self);
  RunOnce(source, true, &self);
  SetCurrentRoomInstances(nullptr);
  g_script.step_budget = -1;
  g_script.element_budget = -1;
  g_errors.code_error_latched = false;
  return 0;
}
