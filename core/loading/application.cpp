#include "core/loading/application.h"

#include "core/loading/game_settings.h"
#include "platform/process/process_launch.h"
#include "platform/desktop/sdl_window.h"

TApplication Application;

void SetProcessPriority() {
  if (Settings.priority == 1 || Settings.priority == 2) platform::RaiseProcessPriority(Settings.priority);
}

void ApplyScreenSaverSetting() { platform::WindowAllowScreenSaver(!Settings.disable_screensaver); }
