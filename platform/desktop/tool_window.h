// A window of the program's own (a dialog, the loading window) beside the
// game window: plain or shaped (pixels of one colour let the desktop
// through), painted in software on its PaintSurface so that the game's
// OpenGL context stays the only one. Its events come through the one queue
// (platform/events/event_pump.h), marked with its Id().
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/paint_surface.h"

namespace platform {

struct ToolWindowSpec {
  std::string caption;  // Windows-1252, shown by the desktop in UTF-8
  // The outer position; negative: centred on the screen.
  int x = -1, y = -1;
  int width = 1, height = 1;  // client size, at least 1
  bool bordered = true;
  bool sizeable = false;
  int min_width = 1, min_height = 1;  // for a sizeable window
  bool stay_on_top = false;
  bool skip_taskbar = false;
  // Made as a shaped window where the video driver has them (IsShaped tells),
  // else as a plain one.
  bool shaped = false;
  double opacity = 1.0;  // below 1: see-through
  // Made hidden, then shown and raised once it is set up, instead of shown
  // from the start.
  bool raise = false;
};

class ToolWindow {
 public:
  // Opens the window (starting video when needed); null when no window or no
  // drawing surface can be made.
  static std::unique_ptr<ToolWindow> Open(const ToolWindowSpec& spec);
  ~ToolWindow();
  ToolWindow(const ToolWindow&) = delete;
  ToolWindow& operator=(const ToolWindow&) = delete;

  uint32_t Id() const;
  bool IsShaped() const { return shaped_; }
  PaintSurface& Surface() { return *surface_; }
  const PaintSurface& Surface() const { return *surface_; }
  // Shows what was painted.
  void Present();
  bool HasKeyboardFocus() const;
  // Whether another program destroyed the window (platform/desktop/destroy_watch.h),
  // as the events taken from the queue so far tell. Such a window is dead:
  // nothing is drawn to it or asked of it again, and its owner closes it.
  bool DestroyedFromOutside() const;

  // A shaped window: its pixels of the key colour become holes, from what
  // was painted on the surface, or from a picture (32-bit pixels in layout).
  void ShapeFromSurface(const PaintColor& key);
  void ShapeFromPicture(const void* pixels, int width, int height, PixelLayout layout, const PaintColor& key);

  // 1 opaque, towards 0 see-through.
  void SetOpacity(double opacity);
  void SetClientSize(int width, int height);
  void CenterOnScreen();

  // What the window shows, 0xAARRGGBB row by row.
  bool ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) const;

 private:
  struct Parts;
  explicit ToolWindow(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<PaintSurface> surface_;
  bool shaped_ = false;
};

}  // namespace platform
