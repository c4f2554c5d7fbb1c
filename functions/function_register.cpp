// Registers every family of built-in functions, in the order that fixes their
// function ids.
#include "functions/function_code.h"
#include "functions/function_external.h"
#include "functions/function_families.h"
#include "script/function_registry.h"

void RegisterAllFunctions() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  RegisterActionFunctions();
  RegisterMathFunctions();
  RegisterDrawingFunctions();
  RegisterGameFunctions();
  RegisterFunctions(CodeExecutionRows());
  RegisterFunctions(ExternalFunctionRows());
  RegisterSoundFunctions();
}
