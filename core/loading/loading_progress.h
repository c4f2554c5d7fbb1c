// The loading window: the game's loading image with a progress bar, shown
// while the game data is read and prepared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
struct RPicture;
}

// One placed part of the window.
struct TLoadControl {
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  std::shared_ptr<platform::RPicture> picture;
};

class TLoadForm {
 public:
  TLoadForm();
  int32_t client_width = 332, client_height = 92;
  TLoadControl LoadImage, LoadEmptyShape, LoadFullShape, LoadLabel;
  std::string label_text;
  bool front_stretched = true;
  bool transparent = false;
  uint32_t transparent_color = 0;  // 0x00BBGGRR of the image's bottom-left pixel
  int32_t alpha = 255;
  bool shown = false;
  std::vector<std::string> progress_texts;  // every text set, in order (for tests)
  int32_t left = 0, top = 0;       // place on the screen

  void Show(bool debug_mode);
  void SetProgress(int32_t percent, const std::string& text);
  void Hide();
  // Redraws through the platform window when there is one.
  void Repaint();
};

extern TLoadForm g_load_form;

// Operations on the one loading window, with the game settings' look.
void ShowLoadingWindow(bool debug_mode);
void SetLoadProgress(int32_t percent, const std::string& text);
void HideLoadingWindow();

// Keeps the window a model only (no platform window): the fuzzer and tests
// that read game data in-process use this.
void SetLoadingWindowModelOnly(bool model_only);
