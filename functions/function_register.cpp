// Registers every family of built-in functions, in the order that fixes their
// function ids.
#include "functions/function_families.h"

namespace {
bool registered = false;
}  // namespace

void RegisterAllFunctions() {
  if (registered) return;
  registered = true;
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
}
