/*
 * Puts the process-wide state back as it was at start-up by calling each layer's own reset, the
 * game's core first and every other layer after it.
 */
#include "tests/support/state_reset.h"

#include "core/loop/core_state_reset.h"
#include "core/resources/extension_table.h"
#include "core/particles/particles.h"
#include "functions/function_file.h"
#include "functions/data_structures_tables.h"
#include "functions/functions_state.h"
#include "functions/highscore_table.h"
#include "functions/multiplayer_session.h"
#include "graphics/graphics_state.h"
#include "graphics/model_3d.h"
#include "script/script_state.h"
#include "sound/sound_state.h"
#include "windows/splash_window.h"

void ResetProcessState() {
  // The game first: freeing its live rooms may still touch script state.
  ResetCoreState();
  // Each of these resets clears one subsystem's state, so tests that share an executable start
  // from the same state.
  ResetParticleState();
  ResetExtensionState();
  ResetScriptState();
  ResetGraphicsState();
  ResetModelTable();
  ResetSoundState();
  ResetFileTables();
  ResetDataStructures();
  ResetFunctionsState();
  ResetHighscoreLook();
  ResetMultiplayerState();
  ResetSplashState();
}
