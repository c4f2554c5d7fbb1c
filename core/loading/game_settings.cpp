/*
 * Reads the author's game settings into a GameSettings. ReadGameSettings checks the version word,
 * then reads every field from a compressed block in stored order; a different version returns
 * false before the block is touched.
 */
#include "core/loading/game_settings.h"

#include "base/stream.h"

GameSettings g_settings;

void ResetGameSettings(GameSettings& settings) { settings = GameSettings(); }

// The fields in their stored order.
static void ReadSettingsFields(CStream& b, GameSettings& g) {
  g.full_screen = b.ReadBoolean();
  g.interpolate = b.ReadBoolean();
  g.no_border = b.ReadBoolean();
  g.show_cursor = b.ReadBoolean();
  // Scaling is a percentage; the loader divides it by 100 for the region scale.
  g.scaling = b.ReadInteger();
  g.sizeable = b.ReadBoolean();
  g.stay_on_top = b.ReadBoolean();
  g.window_color = b.ReadInteger();
  g.set_resolution = b.ReadBoolean();
  g.color_depth = b.ReadInteger();
  g.resolution = b.ReadInteger();
  g.frequency = b.ReadInteger();
  g.no_border_buttons = b.ReadBoolean();
  g.vsync = b.ReadBoolean();
  g.disable_screensaver = b.ReadBoolean();
  g.key_f4_fullscreen = b.ReadBoolean();
  g.key_f1_info = b.ReadBoolean();
  g.key_esc_end = b.ReadBoolean();
  g.key_f5_f6_save_load = b.ReadBoolean();
  g.key_f9_screenshot = b.ReadBoolean();
  g.close_as_escape = b.ReadBoolean();
  g.priority = b.ReadInteger();
  g.freeze_inactive = b.ReadBoolean();
  g.show_progress_bar = b.ReadBoolean();
  // The two bar bitmaps are in the data only when the bar is shown; otherwise they stay empty from
  // the reset.
  if (g.show_progress_bar) {
    g.bar_back = platform::ReadBitmap(b);
    g.bar_front = platform::ReadBitmap(b);
  }
  g.loading_image = platform::ReadBitmap(b);
  g.loading_transparent = b.ReadBoolean();
  g.loading_alpha = b.ReadInteger();
  g.stretch_progress_bar = b.ReadBoolean();
  g.show_errors = b.ReadBoolean();
  g.write_error_log = b.ReadBoolean();
  g.abort_on_errors = b.ReadBoolean();
  g.uninitialised_zero = b.ReadBoolean();
}

bool ReadGameSettings(CStream& s, GameSettings& settings) {
  // Resetting first means a wrong version leaves only defaults, and the bitmaps never keep earlier
  // pictures.
  ResetGameSettings(settings);
  if (s.ReadInteger() != kGameSettingsVersion) return false;
  std::unique_ptr<CStream> block = s.ReadCompressedStream();
  ReadSettingsFields(*block, settings);
  return true;
}
