/*
 * Holds one frame as a Bitmap, which Paint stretches over the whole view after filling it with
 * back_color.
 */
#include "ui/video_view.h"

#include <utility>

#include "ui/canvas.h"

namespace ui {

void VideoView::SetFrame(int width, int height, std::vector<uint32_t> pixels) {
  // Fewer than width × height pixels clear the frame; extra pixels are taken along unchanged.
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    ClearFrame();
    return;
  }
  frame_.width = width;
  frame_.height = height;
  frame_.pixels = std::move(pixels);
}

void VideoView::ClearFrame() { frame_ = Bitmap{}; }

void VideoView::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  cv.Fill(r, back_color);
  if (HasFrame()) cv.Picture(frame_, r);
}

}  // namespace ui
