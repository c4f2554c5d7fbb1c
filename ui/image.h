// A picture in a box: drawn at its size from the top-left, centred or
// stretched.
#pragma once

#include <memory>

#include "ui/widget.h"

namespace ui {

class Image : public Widget {
 public:
  void Paint(Canvas& cv, const Rect& r, const PaintState& state) const override;
  using Widget::Widget;
  std::shared_ptr<Bitmap> picture;
  bool stretch = false;
  bool center = false;
};

}  // namespace ui
