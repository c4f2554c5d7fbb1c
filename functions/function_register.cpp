// Registers every family of built-in functions, in the order that fixes their
// function ids, and keeps the range of ids each family received.
#include "functions/function_families.h"

#include <vector>

#include "script/function_registry.h"

namespace {

struct RFamilyRegistration {
  const char* name;
  void (*register_family)();
};

// The order fixes the function ids.
constexpr RFamilyRegistration kFamilies[] = {
    {"Actions", RegisterActionFunctions},
    {"Math and strings", RegisterMathFunctions},
    {"Drawing", RegisterDrawingFunctions},
    {"Game", RegisterGameFunctions},
    {"Files", RegisterFileFunctions},
    {"Interaction", RegisterInteractionFunctions},
    {"Multiplayer", RegisterMultiplayerFunctions},
    {"Miscellaneous", RegisterMiscFunctions},
    {"Resources", RegisterResourceFunctions},
    {"Particles", RegisterParticleFunctions},
    {"Data structures", RegisterDataStructureFunctions},
    {"Sound", RegisterSoundFunctions},
    {"3D", Register3DFunctions},
};

// Filled once, by the one registration; stays for the process like the
// registry it describes.
struct RegisterState {
  bool registered = false;
  std::vector<RFunctionFamily> families;
};
RegisterState state;

}  // namespace

void RegisterAllFunctions() {
  if (state.registered) return;
  state.registered = true;
  for (const RFamilyRegistration& f : kFamilies) {
    const int32_t first = FunctionCount();
    f.register_family();
    state.families.push_back({f.name, first, FunctionCount()});
  }
}

std::span<const RFunctionFamily> RegisteredFunctionFamilies() { return state.families; }
