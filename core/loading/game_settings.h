// The game settings chosen by the author: display, window, keys, priority,
// the loading window's look and the handling of run-time errors.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/images/bmp_picture.h"

class CStream;

struct GameSettings {
  bool full_screen = false;
  bool interpolate = false;
  bool no_border = false;
  bool show_cursor = true;
  int32_t scaling = 100;
  bool sizeable = false;
  bool stay_on_top = false;
  int32_t window_color = 0xFFFFFF;
  bool set_resolution = false;
  int32_t color_depth = 0;
  int32_t resolution = 0;
  int32_t frequency = 0;
  bool no_border_buttons = false;
  bool vsync = false;
  bool disable_screensaver = true;
  bool key_f4_fullscreen = true;
  bool key_f1_info = true;
  bool key_esc_end = true;
  bool key_f5_f6_save_load = true;
  bool key_f9_screenshot = true;
  bool close_as_escape = true;
  int32_t priority = 0;
  bool freeze_inactive = false;
  bool show_progress_bar = true;
  std::shared_ptr<platform::RPicture> bar_back;   // read only with the progress bar shown
  std::shared_ptr<platform::RPicture> bar_front;
  std::shared_ptr<platform::RPicture> loading_image;
  bool loading_transparent = false;
  int32_t loading_alpha = 255;
  bool stretch_progress_bar = true;
  bool show_errors = true;
  bool write_error_log = false;
  bool abort_on_errors = false;
  bool uninitialised_zero = false;
};

// The process-wide settings of the running game.
extern GameSettings g_settings;

// Every field to its default, the bitmaps to none.
void ResetGameSettings(GameSettings& settings);
// The settings block: int32 version 800 and a compressed block of the fields.
// False (defaults kept) on another version; a block that runs out raises
// EStreamError.
bool ReadGameSettings(CStream& s, GameSettings& settings);

constexpr int32_t kGameSettingsVersion = 800;
