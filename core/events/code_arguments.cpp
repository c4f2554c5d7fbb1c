#include "core/events/code_arguments.h"

#include <algorithm>

#include "script/arguments.h"
#include "script/interpreter.h"

bool RunCodeWithArguments(TCodeRunner run, CInstance* self, CInstance* other, const CCode* code, int32_t argc,
                          const RValue* args, RValue& result) {
  result.SetReal(0.0);
  bool ok;
  {
    // A fresh array of the next nesting level holds the arguments; the
    // caller's array is set aside, not copied, and comes back untouched.
    CArgumentArray array;
    array.UseAll();
    const int32_t passed = std::clamp<int32_t>(argc, 0, kScriptArgumentCount);
    for (int32_t i = 0; i < passed; ++i) array.values()[i] = args[i];
    RValue* const callers = g_script.arguments;
    g_script.arguments = array.values();
    ok = run(self, other, code, result);
    g_script.arguments = callers;
  }
  ++g_script.arguments_epoch;
  return ok;
}
