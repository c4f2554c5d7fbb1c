/*
 * Holds the application state and applies the settings' priority and screen-saver choices to the
 * process.
 */
#include "core/loading/application.h"

#include "core/loading/game_settings.h"
#include "platform/process/process_launch.h"
#include "platform/desktop/sdl_window.h"

TApplication g_application;

void SetProcessPriority() {
  // Other priority values change nothing.
  if (g_settings.priority == 1 || g_settings.priority == 2) platform::RaiseProcessPriority(g_settings.priority);
}

void ApplyScreenSaverSetting() { platform::WindowAllowScreenSaver(!g_settings.disable_screensaver); }
