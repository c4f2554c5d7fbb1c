/*
 * Shows a splash window holding a picture, a text file or a video, and ends it on a timer, at the
 * video's end, or on a click, Escape or the close button as the settings allow. Each Show call
 * checks the file and the window size before PrepareSplash resets and lays out the form, and
 * PlaceContent scales the content into the panel. RunSplash drives Tick, from a modal loop's idle
 * hook or a modeless window beside the game, with millisecond times from SplashNow. EndSplash
 * releases the video, its sound and a hidden cursor; CloseSplash also ends the modal run.
 */
#include "windows/splash_window.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/files/file_ops.h"
#include "platform/images/image_decode.h"
#include "platform/time/mono_clock.h"
#include "platform/desktop/sdl_window.h"
#include "platform/video/video_decode.h"
#include "sound/video_sound.h"
#include "ui/button.h"
#include "ui/canvas.h"
#include "ui/dialog.h"
#include "ui/image.h"
#include "ui/modal.h"
#include "ui/modeless.h"
#include "ui/rich_text.h"
#include "ui/rich_text_view.h"
#include "ui/video_view.h"

namespace {

// Side of the square close button in the panel's top-right corner.
constexpr int kCloseButtonSize = 24;
// Most pictures a tick decodes to catch up; a slow machine skips ahead
// over later ticks instead of stalling the window.
constexpr int kMaxFramesPerTick = 8;
// Largest text file a text splash reads; the rest is not shown.
constexpr size_t kMaxTextBytes = size_t(4) << 20;
// How long the only picture of a one-picture video shows.
constexpr double kLastFrameSeconds = 0.1;

// The area that takes clicks anywhere on the splash (window, panel, image,
// video) and ends it when the settings let a click stop it.
class SplashClickArea : public ui::Widget {
 public:
  using ui::Widget::Widget;
  std::function<void()> on_click;
  // The click is taken whatever the settings; on_click decides whether it ends the splash.
  void OnMouseDown(int, int, int, int) override {
    if (on_click) on_click();
  }
};

// The close button's glyph: a cross on the button face.
class SplashCloseButton : public ui::Button {
 public:
  using ui::Button::Button;
  void Paint(ui::Canvas& cv, const ui::Rect& r, const ui::PaintState& state) const override {
    ui::Button::Paint(cv, r, state);
    // Leaves a 7-pixel margin: a 24-pixel button draws a 10-step cross from two 2-pixel-wide
    // diagonals.
    const int inset = 7, size = r.w - 2 * inset;
    // The glyph moves one pixel down and right while pressed.
    const int shift = Pressed() ? 1 : 0;
    for (int i = 0; i < size; ++i) {
      cv.Fill({r.x + inset + i + shift, r.y + inset + i + shift, 2, 1}, ui::colors::kText);
      cv.Fill({r.x + inset + size - 1 - i + shift, r.y + inset + i + shift, 2, 1}, ui::colors::kText);
    }
  }
};

// The decoder gives 4 bytes per pixel in B, G, R, A order; they are packed into 0xAARRGGBB, alpha
// kept.
std::shared_ptr<ui::Bitmap> BitmapOf(const platform::RDecodedImage& image) {
  auto bitmap = std::make_shared<ui::Bitmap>();
  bitmap->width = image.width;
  bitmap->height = image.height;
  bitmap->pixels.resize(size_t(image.width) * size_t(image.height));
  for (size_t i = 0; i < bitmap->pixels.size(); ++i) {
    const uint8_t* p = &image.pixels[i * 4];  // B, G, R, A
    bitmap->pixels[i] = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  return bitmap;
}

}  // namespace

// The decoded frame that is due next; its time is seconds from the video's start.
struct TSplashForm::PendingFrame {
  platform::RVideoFrame frame;
};

// One set of settings for the process; ResetSplashState puts it back to the defaults.
RSplashSettings& SplashSettings() {
  static RSplashSettings settings;
  return settings;
}

TSplashForm::TSplashForm() : form_(std::make_unique<ui::Dialog>()) {
  ui::Dialog& f = *form_;
  f.caption = "SplashForm";
  f.left = 290;
  f.top = 164;
  f.client_width = 632;
  f.client_height = 453;
  auto image = std::make_unique<ui::Image>("SplashImage");
  image->visible = false;
  SplashImage = f.Add(std::move(image));
  auto edit = std::make_unique<ui::RichTextView>("SplashEdit");
  edit->visible = false;
  edit->enabled = false;
  edit->bordered = false;
  edit->back_color = ui::colors::kInfoBack;
  SplashEdit = f.Add(std::move(edit));
  auto movie = std::make_unique<ui::VideoView>("MoviePanel");
  movie->visible = false;
  MoviePanel = f.Add(std::move(movie));
  // Above the content, below the close button: a click anywhere else ends it.
  auto area = std::make_unique<SplashClickArea>("SplashPanel");
  // stop_mouse_ is read at click time, so it follows the latest PrepareSplash.
  area->on_click = [this] {
    if (stop_mouse_) CloseSplash();
  };
  SplashClickArea* panel = f.Add(std::move(area));
  (void)panel;
  auto close = std::make_unique<SplashCloseButton>("CloseBtn");
  close->focusable = false;
  close->on_click = [this] { CloseSplash(); };
  CloseBtn = f.Add(std::move(close));
  f.on_key_down = [this](int key, ui::Mods) {
    // Escape counts as handled even when it may not stop the splash.
    if (key != ui::vk::kEscape) return false;
    if (stop_key_) CloseSplash();
    return true;
  };
}

// Ends any running video and shows the cursor again should it still be hidden.
TSplashForm::~TSplashForm() { EndSplash(); }

void TSplashForm::PrepareSplash(const RSplashSettings& s, const RSplashPlace& place) {
  // Ends the previous splash first, so its video, sound and hidden cursor do not carry over.
  EndSplash();
  ui::Dialog& f = *form_;
  in_game_window_ = s.in_game_window;
  interrupt_ = s.interrupt;
  stop_key_ = s.stop_key;
  stop_mouse_ = s.stop_mouse;
  SplashImage->visible = false;
  SplashImage->picture.reset();
  SplashEdit->visible = false;
  SplashEdit->SetDocument({});
  MoviePanel->visible = false;
  MoviePanel->ClearFrame();
  f.bordered = s.border;
  f.caption = s.caption;
  f.stay_on_top = s.stay_on_top;
  // The cursor is one for the whole desktop session: it hides while the
  // splash shows, whichever window it is over.
  if (!s.show_cursor) {
    platform::WindowShowCursor(false);
    cursor_hidden_ = true;
  }
  // Full screen drops the border and ignores the position and size settings.
  if (s.full_screen) {
    f.bordered = false;
    f.left = 0;
    f.top = 0;
    f.client_width = place.screen_width;
    f.client_height = place.screen_height;
  } else {
    if (s.left >= 0) f.left = s.left;
    if (s.top >= 0) f.top = s.top;
    // The size setting is the outer size: the border's frame comes off it.
    f.client_width = s.width - (s.border ? kSplashFrameWidth : 0);
    f.client_height = s.height - (s.border ? kSplashFrameHeight : 0);
  }
  // Covering the game window, the splash takes the game's client area.
  if (s.in_game_window) {
    f.client_width = place.game_width;
    f.client_height = place.game_height;
  }
  // Keeps the client area at least 1 x 1 pixel.
  f.client_width = std::max(f.client_width, 1);
  f.client_height = std::max(f.client_height, 1);
  panel_w_ = f.client_width;
  panel_h_ = f.client_height;
  if (ui::Widget* panel = f.Find("SplashPanel")) panel->rect = {0, 0, panel_w_, panel_h_};
  CloseBtn->rect = {panel_w_ - kCloseButtonSize, 0, kCloseButtonSize, kCloseButtonSize};
  CloseBtn->visible = s.close_button;
  // The colour setting is stored as 0x00BBGGRR.
  f.back_color = ui::Color::FromBgr(uint32_t(s.colour));
}

// Without a scale the content fits the panel with its proportions kept: a 316 x 200 picture in a
// 632 x 453 panel gets factor min(2.0, 2.26) = 2.0, so 632 x 400 at (0, 26). With adapt_size in a
// free window, the window takes the content's size instead, clamped to 1..kSplashLargestSide, and
// the content moves to the corner.
void TSplashForm::PlaceContent(ui::Widget& view, int width, int height, const RSplashSettings& s) {
  const double factor = s.scale > 0 ? s.scale
                                    : std::min(double(panel_w_) / double(width), double(panel_h_) / double(height));
  const int w = int(std::lround(width * factor));
  const int h = int(std::lround(height * factor));
  view.rect = {(panel_w_ - w) / 2, (panel_h_ - h) / 2, w, h};
  if (s.adapt_size && !s.in_game_window && !s.full_screen) {
    ui::Dialog& f = *form_;
    f.client_width = std::clamp(w, 1, kSplashLargestSide);
    f.client_height = std::clamp(h, 1, kSplashLargestSide);
    panel_w_ = f.client_width;
    panel_h_ = f.client_height;
    view.rect.x = 0;
    view.rect.y = 0;
    if (ui::Widget* panel = f.Find("SplashPanel")) panel->rect = {0, 0, panel_w_, panel_h_};
    CloseBtn->rect.x = panel_w_ - kCloseButtonSize;
  }
}

bool TSplashForm::WindowSizeAllowed(const RSplashSettings& s) {
  refusal_.clear();
  if (s.in_game_window || s.full_screen) return true;
  const int64_t frame_w = s.border ? kSplashFrameWidth : 0, frame_h = s.border ? kSplashFrameHeight : 0;
  // Counted in 64 bits so that subtracting the frame from an extreme setting cannot overflow.
  const int64_t w = int64_t(s.width) - frame_w, h = int64_t(s.height) - frame_h;
  if (w >= 1 && h >= 1 && w <= kSplashLargestSide && h <= kSplashLargestSide) return true;
  // The limits given are client limits plus the frame, so they compare directly with the settings.
  refusal_ = "Cannot show a splash window of " + std::to_string(s.width) + " x " + std::to_string(s.height) +
             " pixels: the width must be from " + std::to_string(frame_w + 1) + " to " +
             std::to_string(kSplashLargestSide + frame_w) + " and the height from " + std::to_string(frame_h + 1) +
             " to " + std::to_string(kSplashLargestSide + frame_h) + ".";
  return false;
}

void TSplashForm::StartCloseTimer(int32_t delay_ms, int64_t now_ms) {
  // A delay below 1 ms sets no timer; the splash then lasts until it is stopped another way.
  close_at_ = delay_ms >= 1 ? now_ms + delay_ms : -1;
}

bool TSplashForm::ShowSplashImage(const std::string& file, int32_t delay_ms, const RSplashSettings& s,
                                  const RSplashPlace& place, int64_t now_ms) {
  refusal_.clear();
  // Every check comes before PrepareSplash, so a failed call leaves a showing splash untouched.
  if (!platform::PathExists(file)) return false;
  platform::RDecodedImage image;
  if (!platform::DecodeImageFile(file, image) || image.width <= 0 || image.height <= 0) return false;
  if (!WindowSizeAllowed(s)) return false;
  PrepareSplash(s, place);
  SplashImage->picture = BitmapOf(image);
  SplashImage->stretch = true;
  PlaceContent(*SplashImage, image.width, image.height, s);
  SplashImage->visible = true;
  StartCloseTimer(delay_ms, now_ms);
  active_ = true;
  return true;
}

bool TSplashForm::ShowSplashText(const std::string& file, int32_t delay_ms, const RSplashSettings& s,
                                 const RSplashPlace& place, int64_t now_ms) {
  refusal_.clear();
  if (!platform::PathExists(file)) return false;
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(file, bytes)) return false;
  if (!WindowSizeAllowed(s)) return false;
  // The size check comes first; only the text beyond kMaxTextBytes is dropped.
  if (bytes.size() > kMaxTextBytes) bytes.resize(kMaxTextBytes);
  PrepareSplash(s, place);
  // Rich text, or plain text where the file is not rich text.
  SplashEdit->SetDocument(
      ui::ParseRichText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  // Text is not scaled: it fills the whole panel.
  SplashEdit->rect = {0, 0, panel_w_, panel_h_};
  SplashEdit->visible = true;
  StartCloseTimer(delay_ms, now_ms);
  active_ = true;
  return true;
}

bool TSplashForm::ShowSplashVideo(const std::string& file, bool loop, const RSplashSettings& s,
                                  const RSplashPlace& place, int64_t now_ms) {
  refusal_.clear();
  // The decoder is opened and its first frame read before PrepareSplash, so an unreadable video
  // changes nothing.
  if (file.size() >= kMaxVideoNameLength || !platform::PathExists(file)) return false;
  if (!WindowSizeAllowed(s)) return false;
  auto video = std::make_unique<platform::CVideoDecoder>();
  if (!video->Open(file)) return false;
  auto first = std::make_unique<PendingFrame>();
  if (!video->NextFrame(first->frame)) return false;
  PrepareSplash(s, place);
  loop_ = loop;
  video_file_ = file;
  PlaceContent(*MoviePanel, video->Width(), video->Height(), s);
  video_ = std::move(video);
  pending_ = std::move(first);
  MoviePanel->visible = true;
  platform::RPcmSound sound;
  // A video without decodable sound still plays, silently.
  if (platform::DecodeVideoSound(file, sound)) PlayVideoSound(std::move(sound));
  video_start_ = now_ms;
  last_frame_time_ = 0;
  video_end_ = -1;
  // Videos have no timer; Tick ends them after the last frame.
  close_at_ = -1;
  active_ = true;
  // Shows the first frame at once when its time is 0 or less.
  ShowNextVideoFrames(now_ms);
  return true;
}

bool TSplashForm::RestartVideo(int64_t now_ms) {
  // Rewinds, and reopens the file when rewinding fails.
  if (!video_->Rewind() && !video_->Open(video_file_)) return false;
  auto first = std::make_unique<PendingFrame>();
  if (!video_->NextFrame(first->frame)) return false;
  pending_ = std::move(first);
  video_start_ = now_ms;
  last_frame_time_ = 0;
  video_end_ = -1;
  RestartVideoSound();
  return true;
}

void TSplashForm::ShowNextVideoFrames(int64_t now_ms) {
  const double elapsed = double(now_ms - video_start_) / 1000.0;
  // Shows every frame whose time has come, at most kMaxFramesPerTick per call; when frames fall
  // behind, the last one shown wins.
  for (int i = 0; i < kMaxFramesPerTick && pending_ && pending_->frame.time <= elapsed; ++i) {
    platform::RVideoFrame& f = pending_->frame;
    const double shown_at = f.time;
    MoviePanel->SetFrame(f.width, f.height, std::move(f.pixels));
    // The frame whose pixels were just handed over is reused as the buffer for the next one.
    if (video_->NextFrame(f)) {
      last_frame_time_ = shown_at;
      continue;
    }
    // The last picture shows as long as the one before it did.
    const double step = shown_at > last_frame_time_ ? shown_at - last_frame_time_ : kLastFrameSeconds;
    // A last frame at 2.00 s after one at 1.96 s ends the video at 2.04 s.
    video_end_ = shown_at + step;
    pending_.reset();
  }
}

void TSplashForm::Tick(int64_t now_ms) {
  if (!active_) return;
  // The delay timer is checked before the video.
  if (close_at_ >= 0 && now_ms >= close_at_) {
    CloseSplash();
    return;
  }
  if (!video_) return;
  ShowNextVideoFrames(now_ms);
  // Waits while a frame is still due or the last one's time is not over.
  if (pending_ || double(now_ms - video_start_) / 1000.0 < video_end_) return;
  if (!loop_) {
    CloseSplash();
    return;
  }
  // After a restart the new first frame shows in the same tick.
  if (RestartVideo(now_ms))
    ShowNextVideoFrames(now_ms);
  else
    CloseSplash();
}

void TSplashForm::CloseSplash() {
  EndSplash();
  // Done() guards against ending a modal run that has already ended.
  if (!form_->Done()) form_->EndModal(ui::kMrCancel);
}

// Safe to call again: every step checks or clears its own state.
void TSplashForm::EndSplash() {
  if (video_) StopVideoSound();
  video_.reset();
  pending_.reset();
  close_at_ = -1;
  active_ = false;
  if (cursor_hidden_) {
    cursor_hidden_ = false;
    // A restore_cursor hook, when set, takes over from showing the system cursor.
    if (restore_cursor)
      restore_cursor();
    else
      platform::WindowShowCursor(true);
  }
}

TSplashForm& GetSplashForm() {
  // Made on first use and kept for the process's life.
  static TSplashForm form;
  return form;
}

namespace {

// The splash window that shows beside the running game, if any.
std::unique_ptr<ui::ModelessWindow>& SplashBesideGame() {
  static std::unique_ptr<ui::ModelessWindow> window;
  return window;
}

}  // namespace

ui::ModelessWindow* SplashWindowBesideGame() {
  auto& window = SplashBesideGame();
  return window && window->IsOpen() ? window.get() : nullptr;
}

void RunSplash(TSplashForm& form) {
  // A window wraps the form it was made for: each splash gets a new one.
  auto& beside = SplashBesideGame();
  // Drops any earlier window beside the game before the form is shown again.
  beside.reset();
  // Without a game window to cover, such a splash shows as an interrupting one.
  if (form.Interrupts() || form.InGameWindow()) {
    ui::ModalHooks hooks;
    hooks.on_idle = [&form](ui::Dialog&) { form.Tick(SplashNow()); };
    // The modal run blocks; EndSplash then runs however the window closed.
    ui::RunModal(form.SplashForm(), &hooks);
    form.EndSplash();
    return;
  }
  beside = std::make_unique<ui::ModelessWindow>(form.SplashForm());
  beside->on_tick = [&form](ui::Dialog&) { form.Tick(SplashNow()); };
  beside->on_end = [&form](ui::Dialog&) { form.EndSplash(); };
  // A window that fails to show ends the splash at once.
  if (!beside->Show()) form.EndSplash();
}

void ResetSplashState() {
  // The window beside the game closes before the form it wraps ends.
  SplashBesideGame().reset();
  GetSplashForm().EndSplash();
  SplashSettings() = RSplashSettings{};
}

// Monotonic microseconds turned into the milliseconds that Tick and the Show calls take.
int64_t SplashNow() { return platform::MonotonicMicros() / 1000; }
