/*
 * Brings the process back to a fresh start by calling each owner's reset in one fixed sequence,
 * from the game's core down to the platform's share. Registries, loaded resources and plugs are
 * left as they are.
 */
#include "runner/process_reset.h"

#include "core/loop/core_state_reset.h"
#include "core/particles/particles.h"
#include "core/resources/extension_table.h"
#include "functions/function_file.h"
#include "functions/functions_state.h"
#include "graphics/graphics_state.h"
#include "graphics/model_3d.h"
#include "highscores/table.h"
#include "multiplayer/session.h"
#include "planning/planning_state.h"
#include "platform/platform_state.h"
#include "script/script_state.h"
#include "sound/sound_state.h"
#include "structures/tables.h"
#include "windows/splash_window.h"

void ResetProcessState() {
  // The game first: freeing its live rooms may still touch script state.
  ResetCoreState();
  ResetParticleState();
  ResetExtensionState();
  // Must stay after ResetCoreState, since freeing the game's rooms there can still reach script
  // state.
  ResetScriptState();
  ResetGraphicsState();
  ResetModelTable();
  ResetSoundState();
  ResetFileTables();
  ResetDataStructures();  // its tables and its state record
  ResetPlanningState();
  ResetFunctionsState();
  ResetHighscoreLook();
  ResetMultiplayerState();
  ResetSplashState();
  // Last in the sequence, after every layer above the platform has reset.
  platform::ResetPlatformState();
}
