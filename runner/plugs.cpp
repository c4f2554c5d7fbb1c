#include "runner/plugs.h"

#include "core/script_host.h"
#include "windows/error_window.h"

RErrorOutput GameErrorOutput() { return RErrorOutput{GameErrorSettings, ShowErrorForm}; }

void InstallPlugs() { SetErrorOutput(GameErrorOutput()); }
