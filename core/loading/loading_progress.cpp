/*
 * Keeps the loading window's state in one global TLoadForm. Show takes the loading image and bar
 * pictures from the game settings, sizes and centres the form, and starts it at zero progress.
 * SetProgress scales the filled bar and records each text, and Repaint copies the form into a
 * platform scene to draw it. Hide drops the pictures and closes the window. In model-only mode no
 * platform window is opened or pumped, so the form's fields alone carry the state.
 */
#include "core/loading/loading_progress.h"

#include <cmath>

#include "base/rounding.h"
#include "core/loading/game_settings.h"
#include "platform/images/bmp_picture.h"
#include "platform/events/event_pump.h"
#include "platform/desktop/loading_window.h"

TLoadForm g_load_form;

namespace {

bool g_model_only = false;
// Worked example: the default 332x92 image is placed at left (1024-332)/2 = 346 and top (768-92)/2
// = 338.
constexpr int32_t kScreenWidth = 1024, kScreenHeight = 768;  // centring without a display

// Pictures go out as raw pointers while the form keeps the shared ownership. Alpha is clamped to
// 0..255, so 300 becomes 255.
platform::RLoadingScene SceneOf(const TLoadForm& f) {
  platform::RLoadingScene s;
  s.width = f.client_width;
  s.height = f.client_height;
  s.image = f.LoadImage.picture.get();
  s.bar_back = f.LoadEmptyShape.picture.get();
  s.bar_front = f.LoadFullShape.picture.get();
  s.bar_visible = f.LoadEmptyShape.visible;
  s.front_stretched = f.front_stretched;
  s.back_x = f.LoadEmptyShape.left;
  s.back_y = f.LoadEmptyShape.top;
  s.back_w = f.LoadEmptyShape.width;
  s.back_h = f.LoadEmptyShape.height;
  s.front_x = f.LoadFullShape.left;
  s.front_y = f.LoadFullShape.top;
  s.front_w = f.LoadFullShape.width;
  s.front_h = f.LoadFullShape.height;
  s.alpha = uint8_t(f.alpha < 0 ? 0 : f.alpha > 255 ? 255 : f.alpha);
  s.label_visible = f.LoadLabel.visible;
  s.label = f.label_text;
  s.label_x = f.LoadLabel.left;
  s.label_y = f.LoadLabel.top;
  s.label_w = f.LoadLabel.width;
  s.label_h = f.LoadLabel.height;
  s.transparent = f.transparent;
  s.transparent_color = f.transparent_color;
  return s;
}

}  // namespace

TLoadForm::TLoadForm() {
  LoadImage = {0, 0, 332, 92, true, nullptr};
  LoadEmptyShape = {24, 72, 289, 16, true, nullptr};
  LoadFullShape = {24, 72, 105, 16, true, nullptr};
  LoadLabel = {32, 72, 273, 17, false, nullptr};
}

void TLoadForm::Show(bool debug_mode) {
  progress_texts.clear();
  GameSettings& g = g_settings;
  // The image sizes itself to its picture.
  if (g.loading_image && g.loading_image->width > 0 && g.loading_image->height > 0) {
    LoadImage.picture = g.loading_image;
    LoadImage.width = g.loading_image->width;
    LoadImage.height = g.loading_image->height;
  }
  if (g.loading_transparent && LoadImage.picture) {
    const platform::RPicture& p = *LoadImage.picture;
    // Points at the first pixel of the last stored row, four bytes a pixel. The bytes are packed
    // in reverse order, px[2] lowest, giving the 0x00BBGGRR colour.
    const uint8_t* px = p.pixels.data() + size_t(p.height - 1) * size_t(p.width) * 4;
    transparent = true;
    transparent_color = uint32_t(px[2]) | uint32_t(px[1]) << 8 | uint32_t(px[0]) << 16;
  }
  alpha = g.loading_alpha < 255 ? g.loading_alpha : 255;
  // The settings drop their references here; the form keeps its own copies.
  g.loading_image.reset();
  if (g.show_progress_bar && g.bar_back && g.bar_front) {
    LoadEmptyShape.picture = g.bar_back;
    LoadFullShape.picture = g.bar_front;
  }
  g.bar_back.reset();
  g.bar_front.reset();
  LoadEmptyShape.visible = LoadFullShape.visible = g.show_progress_bar;
  front_stretched = g.stretch_progress_bar;
  LoadLabel.visible = debug_mode && g.show_progress_bar;
  client_width = LoadImage.width;
  client_height = LoadImage.height;
  left = (kScreenWidth - client_width) / 2;
  top = (kScreenHeight - client_height) / 2;
  // The bar sits 32 pixels above the bottom and spans the width less its margins.
  LoadEmptyShape.top = LoadFullShape.top = LoadLabel.top = client_height - 32;
  // Worked example: with the bar's left margin of 24 and a 332-wide image, the bar is 332 - 48 =
  // 284 wide.
  LoadEmptyShape.width = client_width - 2 * LoadEmptyShape.left;
  // This runs before shown is set, so its Repaint draws nothing but still pumps events unless the
  // form is model-only.
  SetProgress(0, "Loading");
  shown = true;
  if (!g_model_only) platform::OpenLoadingWindow(SceneOf(*this));
  Repaint();
}

void TLoadForm::SetProgress(int32_t percent, const std::string& text) {
  // Worked example: 50 percent of a 284-wide bar gives 142. Values below 0 or above 100 are not
  // clamped here.
  LoadFullShape.width = RoundToInt32Clamped(double(percent) * LoadEmptyShape.width / 100.0);
  label_text = text;
  // The list only grows here; only Show clears it.
  progress_texts.push_back(text);
  Repaint();
}

void TLoadForm::Hide() {
  // Clearing shown first keeps any later Repaint from drawing.
  shown = false;
  LoadImage.picture.reset();
  LoadEmptyShape.picture.reset();
  LoadFullShape.picture.reset();
  platform::CloseLoadingWindow();
}

void TLoadForm::Repaint() {
  if (shown && platform::LoadingWindowIsOpen()) platform::DrawLoadingWindow(SceneOf(*this));
  if (!g_model_only) platform::PumpWindowEvents();
}

void ShowLoadingWindow(bool debug_mode) { g_load_form.Show(debug_mode); }
void SetLoadProgress(int32_t percent, const std::string& text) { g_load_form.SetProgress(percent, text); }
void HideLoadingWindow() { g_load_form.Hide(); }
void SetLoadingWindowModelOnly(bool model_only) { g_model_only = model_only; }
