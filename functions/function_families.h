// The registration routine of each family of built-in functions, called by
// RegisterAllFunctions in this order; the call order fixes the function ids.
#pragma once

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
