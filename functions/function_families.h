// The registration routine of each family of built-in functions, called by
// RegisterAllFunctions in this order; the call order fixes the function ids.
#pragma once

// Registers every family in the fixed order (actions, math and strings,
// drawing, game, files, interaction, multiplayer, miscellaneous, resources,
// particles, data structures, sound, 3D). The program's start-up runs it
// once; a second call does nothing.
void RegisterAllFunctions();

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
