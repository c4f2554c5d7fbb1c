// A picture view for moving pictures: a black area that shows the latest
// frame handed to it, stretched to fill the view.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/widget.h"

namespace ui {

class VideoView : public Widget {
 public:
  using Widget::Widget;
  Color back_color{0, 0, 0};

  // Takes the frame's pixels (0xAARRGGBB, rows from the top); an empty or
  // short frame clears the view.
  void SetFrame(int width, int height, std::vector<uint32_t> pixels);
  void ClearFrame();
  const Bitmap& Frame() const { return frame_; }
  bool HasFrame() const { return frame_.width > 0; }

  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;

 private:
  Bitmap frame_;
};

}  // namespace ui
