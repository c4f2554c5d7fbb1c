// The game settings take effect where the runner applies them: the window,
// device and display fields when the graphics are prepared, the special keys
// in the step, the screen saver at start. Fields tested elsewhere: loading
// window (loading_window_test), errors (error reporting and packed loop
// tests), close button (input tests), uninitialised variables (language
// tests), screen saver (runner_form_test).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/loading/game_data_loader.h"
#include "core/loop/game_loop.h"
#include "core/loading/game_settings.h"
#include "core/loop/run_state.h"
#include "core/loop/input_state.h"
#include "graphics/draw_device.h"
#include "core/loop/game_window.h"
#include "platform/desktop/display_modes.h"
#include "platform/desktop/sdl_window.h"

namespace {

namespace fs = std::filesystem;

// Runs the runner's own setup calls against a real window and checks that what PrepareGraphics and
// HandleSpecialKeys do follows g_settings. SetUp resets the global settings and makes a 64 by 64
// window, using SDL's offscreen driver when no X display is set, and skips the test when no window
// can be made. Each test changes g_settings and then calls Prepare, which records a failure
// instead of asserting. TearDown undoes the display mode, the device, the window link and the
// settings, and clears g_run.pending_room_change, because all of these are globals the next test
// sees.
class SettingsApplied : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 leaves a driver already chosen in the environment in place.
    if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ResetGameSettings(g_settings);
    window_ = platform::WindowCreate("settings", 64, 64);
    if (!window_) GTEST_SKIP() << "no window: " << platform::WindowLastError();
  }
  void TearDown() override {
    // TearDown still runs after GTEST_SKIP in SetUp, and a test without a window has nothing to
    // undo.
    if (!window_) return;
    platform::DisplayResetMode();
    ReleaseDevice();
    AttachWindow(nullptr);
    platform::WindowDestroy(window_);
    ResetGameSettings(g_settings);
    g_run.pending_room_change = kRoomChangeNone;
  }
  bool Prepare() {
    if (PrepareGraphics(window_)) return true;
    ADD_FAILURE() << "the graphics could not be prepared";
    return false;
  }
  platform::WindowHandle window_ = nullptr;
};

TEST_F(SettingsApplied, WindowAndDeviceFields) {
  GameSettings& g = g_settings;
  g.full_screen = true;
  g.interpolate = true;
  g.no_border = true;
  // Scaling is a percentage: 200 must give the region scale of 2 checked below.
  g.scaling = 200;
  g.sizeable = true;
  g.stay_on_top = true;
  g.window_color = 0x123456;
  g.no_border_buttons = true;
  g.vsync = true;
  ASSERT_TRUE(Prepare());
  EXPECT_TRUE(GetWindowFullscreen());
  EXPECT_TRUE(platform::WindowIsFullScreen(window_));
  EXPECT_TRUE(GetTextureInterpolation());
  EXPECT_FALSE(GetWindowShowBorder());
  EXPECT_EQ(GetRegionScale(), 2);
  EXPECT_TRUE(GetWindowSizeable());
  EXPECT_TRUE(GetWindowStayOnTop());
  EXPECT_EQ(GetWindowColor(), 0x123456);
  EXPECT_FALSE(GetWindowShowIcons());  // kept; no window system counterpart
  EXPECT_TRUE(g_device.synchronization);
}

TEST_F(SettingsApplied, DisplayModeFields) {
  const platform::RDisplayMode desktop = platform::DisplayCurrentMode();
  const struct {
    int32_t index, width, height;
  } sizes[] = {{1, 320, 240}, {2, 640, 480}, {3, 800, 600}, {4, 1024, 768}, {5, 1280, 1024}, {6, 1600, 1200}};
  // Index 0 means no match. A 1024 by 768 desktop picks index 4, so the mode set is the one
  // already shown and the desktop width stays the same.
  int32_t index = 0;
  for (const auto& s : sizes)
    if (s.width == desktop.width && s.height == desktop.height) index = s.index;
  if (index == 0) GTEST_SKIP() << "the display's mode is none the settings can name";
  g_settings.set_resolution = true;
  g_settings.resolution = index;
  g_settings.color_depth = 2;  // 32 bits
  ASSERT_TRUE(Prepare());
  EXPECT_TRUE(platform::DisplayModeHeldBy(window_));
  EXPECT_EQ(platform::DisplayCurrentMode().width, desktop.width);
}

TEST_F(SettingsApplied, SpecialKeysFollowTheirFields) {
  ASSERT_TRUE(Prepare());
  const fs::path old_dir = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("settings_keys_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Screenshots land in the current directory, so the test moves into its own folder and back.
  fs::current_path(dir);
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    g_settings.key_esc_end = g_settings.key_f4_fullscreen = g_settings.key_f9_screenshot = on;
    // Cleared before each key so that each check sees only the effect of its own key.
    g_run.pending_room_change = kRoomChangeNone;
    SetKeyboardLastKey(27);
    HandleSpecialKeys();
    EXPECT_EQ(g_run.pending_room_change, on ? kRoomChangeEnd : kRoomChangeNone);
    g_run.pending_room_change = kRoomChangeNone;
    SetKeyboardLastKey(115);
    HandleSpecialKeys();
    // The window starts windowed, so key 115 turns full screen on only in the pass with the keys
    // enabled.
    EXPECT_EQ(GetWindowFullscreen(), on);
    SetKeyboardLastKey(120);
    HandleSpecialKeys();
    // The off pass runs first and writes nothing, so a file found here comes from the on pass.
    EXPECT_EQ(fs::exists(dir / "screenshot100.png"), on);
  }
  fs::current_path(old_dir);
  fs::remove_all(dir);
}

}  // namespace
