#include "runner/plugs.h"

#include "core/variables/script_host.h"
#include "platform/input_sdl.h"
#include "ui/modeless.h"
#include "windows/error_window.h"

RErrorOutput GameErrorOutput() { return RErrorOutput{GameErrorSettings, ShowErrorForm, true}; }

void InstallPlugs() {
  SetErrorOutput(GameErrorOutput());
  // The game's event pump serves the toolkit's modeless windows too.
  platform::SetOtherWindowsHandler(ui::DispatchToModelessWindows);
  platform::SetOtherWindowsTick(ui::TickModelessWindows);
}
