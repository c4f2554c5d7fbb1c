// Registers every family of built-in functions, in the order that fixes their
// function ids.
#include "functions/function_families.h"
#include "script/function_registry.h"

namespace {
RFamilySpan families;
bool registered = false;
}  // namespace

RFamilySpan RegisteredFamilies() { return families; }

void RegisterAllFunctions() {
  if (registered) return;
  registered = true;
  families.first = FunctionCount();
  RegisterActionFunctions();
  RegisterMathFunctions();
  RegisterDrawingFunctions();
  RegisterGameFunctions();
  RegisterFileFunctions();
  RegisterInteractionFunctions();
  RegisterMultiplayerFunctions();
  RegisterMiscFunctions();
  RegisterResourceFunctions();
  RegisterParticleFunctions();
  RegisterDataStructureFunctions();
  RegisterSoundFunctions();
  Register3DFunctions();
  families.count = FunctionCount() - families.first;
}
