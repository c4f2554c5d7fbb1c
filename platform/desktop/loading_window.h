// The small borderless window that shows the loading image and progress bar.
// The caller lays it out; this layer only opens, draws and closes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct RPicture;

struct RLoadingScene {
  int32_t width = 332, height = 92;             // client size
  const RPicture* image = nullptr;              // drawn at 0,0 at its own size
  const RPicture* bar_back = nullptr;           // stretched to its rectangle
  const RPicture* bar_front = nullptr;          // stretched or cut (below)
  bool bar_visible = false;
  bool front_stretched = true;
  int32_t back_x = 24, back_y = 72, back_w = 289, back_h = 16;
  int32_t front_x = 24, front_y = 72, front_w = 105, front_h = 16;
  uint8_t alpha = 255;                          // window opacity
  bool label_visible = false;
  std::string label;                            // black, centred vertically
  int32_t label_x = 32, label_y = 72, label_w = 273, label_h = 17;
  bool transparent = false;                     // pixels of this colour let the desktop through
  uint32_t transparent_color = 0;               // 0x00BBGGRR
};

// Opens (or reuses) the window centred on the screen; false, quietly, when no
// window can be made (no display). The dummy and offscreen drivers draw into
// memory only.
bool OpenLoadingWindow(const RLoadingScene& scene);
// Redraws the scene and handles pending window events.
void DrawLoadingWindow(const RLoadingScene& scene);
void CloseLoadingWindow();
bool LoadingWindowIsOpen();
// True when the window is shaped by its transparent colour (only where the
// video driver has shaped windows).
bool LoadingWindowIsShaped();
// What the window shows, 0xAARRGGBB row by row; false when it is not open.
bool ReadLoadingWindow(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

}  // namespace platform
