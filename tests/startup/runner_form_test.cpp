// The main window's refusal of the screen saver and monitor power-off.
#include <gtest/gtest.h>

#include "core/loading/game_settings.h"
#include "runner/main_window.h"
#include "platform/sdl_window.h"

namespace {

TEST(RunnerForm, ScreenSaverCommandsFollowTheSetting) {
  struct Case {
    bool disable;
    uint32_t command;
    bool refused;
  } cases[] = {{true, kScScreenSave, true},   {true, kScMonitorPower, true}, {true, 0xF141, false},
               {true, 0xF020, false},         {false, kScScreenSave, false}, {false, kScMonitorPower, false}};
  for (const Case& c : cases) {
    Settings.disable_screensaver = c.disable;
    EXPECT_EQ(RunnerForm.HandleSysCommand(c.command), c.refused) << std::hex << c.command;
  }
  ResetGameSettings(Settings);
}

TEST(RunnerForm, ScreenSaverIsAllowedOnlyWhenTheSettingSaysSo) {
  ASSERT_TRUE(platform::WindowSystemInit()) << platform::WindowLastError();
  for (bool disable : {false, true, false}) {
    Settings.disable_screensaver = disable;
    ApplyScreenSaverSetting();
    EXPECT_EQ(platform::WindowScreenSaverAllowed(), !disable);
  }
  ResetGameSettings(Settings);
  ApplyScreenSaverSetting();
}

}  // namespace
