// The registration routine of each family of built-in functions, called by
// RegisterAllFunctions in this order; the call order fixes the function ids.
#pragma once

#include <cstdint>
#include <span>

// Registers every family in the fixed order (actions, math and strings,
// drawing, game, files, interaction, multiplayer, miscellaneous, resources,
// particles, data structures, sound, 3D). The program's start-up runs it
// once; a second call does nothing.
void RegisterAllFunctions();

// A family's name and the function ids it received: first to end (past the
// last).
struct RFunctionFamily {
  const char* name;
  int32_t first;
  int32_t end;
};
// The families in registration order, once RegisterAllFunctions has run.
std::span<const RFunctionFamily> RegisteredFunctionFamilies();

void RegisterActionFunctions();
void RegisterMathFunctions();  // numbers, random numbers, geometry, strings
void RegisterDrawingFunctions();
void RegisterGameFunctions();
void RegisterFileFunctions();
void RegisterInteractionFunctions();
void RegisterMultiplayerFunctions();
void RegisterMiscFunctions();
void RegisterResourceFunctions();
void RegisterParticleFunctions();
void RegisterDataStructureFunctions();
void RegisterSoundFunctions();
void Register3DFunctions();
