// The splash window: an image, a text or a video shown over the game, in a
// window of its own or covering the game window, until the player or a timer
// ends it. The model (settings, layout, timers, ending rules) is apart from
// its drawing; tests drive it with events and a clock of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ui {
class Dialog;
class Widget;
class Image;
class RichTextView;
class Button;
class VideoView;
class ModelessWindow;
}  // namespace ui

namespace platform {
class CVideoDecoder;
}

// The settings the next splash shows with; they last for the rest of the run.
struct RSplashSettings {
  bool in_game_window = true;
  double scale = -1;  // 0 or less: fit the picture into the splash
  int32_t colour = 0;  // 0x00BBGGRR
  bool full_screen = false;
  bool border = true;
  std::string caption;
  bool stay_on_top = true;
  bool interrupt = true;
  bool show_cursor = true;
  int32_t left = -1, top = -1;  // below 0: that coordinate stays as it was
  int32_t width = 640, height = 480;  // the window's outer size, frame included
  bool adapt_size = true;
  bool stop_key = true;
  bool stop_mouse = true;
  bool close_button = true;
};

// The process's settings, at their start values until a game changes them.
RSplashSettings& SplashSettings();

// The sizes a splash is laid out against.
struct RSplashPlace {
  int game_width = 0;  // the game window's client area
  int game_height = 0;
  int screen_width = 0;
  int screen_height = 0;
};

// The video file names the player takes: shorter than this.
constexpr size_t kMaxVideoNameLength = 127;
// The frame a bordered splash window takes from its outer size: 4 pixels at
// the sides and the bottom and a 23-pixel caption (a 640 x 480 window has a
// 632 x 453 client area).
constexpr int kSplashFrameWidth = 8;
constexpr int kSplashFrameHeight = 27;
// The largest side of a splash window's client area.
constexpr int kSplashLargestSide = 8192;

class TSplashForm {
 public:
  TSplashForm();
  ~TSplashForm();
  TSplashForm(const TSplashForm&) = delete;
  TSplashForm& operator=(const TSplashForm&) = delete;

  ui::Dialog& SplashForm() { return *form_; }
  ui::Image* SplashImage = nullptr;
  ui::RichTextView* SplashEdit = nullptr;
  ui::VideoView* MoviePanel = nullptr;
  ui::Button* CloseBtn = nullptr;

  // Lays the window out from the settings: where it shows, its border,
  // caption, size and colour, the close button; every content hidden.
  void PrepareSplash(const RSplashSettings& settings, const RSplashPlace& place);

  // Each loads its content and starts the splash's timers at now_ms; false
  // (and nothing prepared) when there is nothing to show. The caller then
  // shows the window (RunSplash). A refusal for another reason than a
  // missing or unreadable file leaves its message in Refusal().
  bool ShowSplashImage(const std::string& file, int32_t delay_ms, const RSplashSettings& settings,
                       const RSplashPlace& place, int64_t now_ms);
  bool ShowSplashVideo(const std::string& file, bool loop, const RSplashSettings& settings,
                       const RSplashPlace& place, int64_t now_ms);
  bool ShowSplashText(const std::string& file, int32_t delay_ms, const RSplashSettings& settings,
                      const RSplashPlace& place, int64_t now_ms);

  // Why the last show call refused, when its file was not the reason;
  // empty otherwise.
  const std::string& Refusal() const { return refusal_; }
  // The refusal, which is then forgotten.
  std::string TakeRefusal() { return std::exchange(refusal_, {}); }
  // Whether the settings give a window that can show (own window, not full
  // screen: the size setting less the frame, 1 to kSplashLargestSide per
  // side); otherwise false with the reason in Refusal().
  bool WindowSizeAllowed(const RSplashSettings& settings);

  // Runs the timers: the delay, and the video (its next pictures, its end:
  // again from the start when looping, else the splash ends).
  void Tick(int64_t now_ms);
  // Ends the splash: the dialog's run ends, the video and its sound stop.
  void CloseSplash();
  // Stops the video and its sound and both timers.
  void EndSplash();

  // Between a show and the end of that splash.
  bool Active() const { return active_; }
  bool InGameWindow() const { return in_game_window_; }
  bool Interrupts() const { return interrupt_; }
  bool StopsByKey() const { return stop_key_; }
  int PanelWidth() const { return panel_w_; }
  // Whether the mouse cursor is hidden for the splash that shows.
  bool HidesCursor() const { return cursor_hidden_; }
  // Called when a splash that hid the cursor ends, to put the game's own
  // cursor back; without it the cursor is simply shown again.
  std::function<void()> restore_cursor;
  int PanelHeight() const { return panel_h_; }

 private:
  // Puts the picture of that size on the panel at the settings' scale.
  void PlaceContent(ui::Widget& view, int width, int height, const RSplashSettings& settings);
  void StartCloseTimer(int32_t delay_ms, int64_t now_ms);
  void ShowNextVideoFrames(int64_t now_ms);
  bool RestartVideo(int64_t now_ms);

  std::unique_ptr<ui::Dialog> form_;
  std::unique_ptr<platform::CVideoDecoder> video_;
  std::string video_file_;
  std::string refusal_;
  bool loop_ = false;
  bool active_ = false;
  bool in_game_window_ = false;
  bool interrupt_ = true;
  bool stop_key_ = true;
  bool stop_mouse_ = true;
  bool cursor_hidden_ = false;
  int panel_w_ = 0, panel_h_ = 0;
  int64_t close_at_ = -1;      // the delay's end, -1: none
  int64_t video_start_ = 0;    // when the video's first picture showed
  double last_frame_time_ = 0;  // of the picture that shows, in the video's seconds
  double video_end_ = -1;       // when the last picture's time is over, once known
  struct PendingFrame;
  std::unique_ptr<PendingFrame> pending_;  // the next picture, decoded ahead
};

// The one splash window of the process, made on first use.
TSplashForm& GetSplashForm();

// Shows the prepared splash in its own window: a modal run when it
// interrupts the game, which returns when the splash ends; otherwise a
// window beside the running game, and the call returns at once.
void RunSplash(TSplashForm& form);
// The window of the splash that shows beside the running game; null when none.
ui::ModelessWindow* SplashWindowBesideGame();

// Back to start-up: no splash shows, the settings at their start values.
void ResetSplashState();

// Milliseconds of the process's monotonic clock, for the splash timers.
int64_t SplashNow();
