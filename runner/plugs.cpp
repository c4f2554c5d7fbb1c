/*
 * Installs the game's error output: settings switches, error window, standard error beside it.
 */
#include "runner/plugs.h"

#include "core/variables/script_host.h"
#include "windows/error_window.h"

RErrorOutput GameErrorOutput() { return RErrorOutput{GameErrorSettings, ShowErrorForm, true}; }

void InstallPlugs() {
  SetErrorOutput(GameErrorOutput());
}
