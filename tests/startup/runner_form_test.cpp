// The screen saver follows the game's setting.
#include <gtest/gtest.h>

#include "core/loading/game_settings.h"
#include "runner/main_window.h"
#include "platform/desktop/sdl_window.h"

namespace {

// Starts the window system, then checks that ApplyScreenSaverSetting allows the screen saver
// exactly when g_settings.disable_screensaver is false. It steps false, true, false so that both
// changes show, and restores the default settings at the end.
TEST(RunnerForm, ScreenSaverIsAllowedOnlyWhenTheSettingSaysSo) {
  ASSERT_TRUE(platform::WindowSystemInit()) << platform::WindowLastError();
  for (bool disable : {false, true, false}) {
    g_settings.disable_screensaver = disable;
    ApplyScreenSaverSetting();
    EXPECT_EQ(platform::WindowScreenSaverAllowed(), !disable);
  }
  ResetGameSettings(g_settings);
  ApplyScreenSaverSetting();
}

}  // namespace
