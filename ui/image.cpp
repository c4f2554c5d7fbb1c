/*
 * Draws the bitmap at its own size from the top-left, stretched to the box (stretch wins over
 * center) or centred. Without a picture, nothing is drawn.
 */
#include "ui/image.h"

#include "ui/canvas.h"

namespace ui {

void Image::Paint(Canvas& cv, const Rect& r, const PaintState&) const {
  if (!picture) return;
  const Bitmap& bm = *picture;
  Rect dst{r.x, r.y, bm.width, bm.height};
  if (stretch) dst = r;
  else if (center) dst = {r.x + (r.w - bm.width) / 2, r.y + (r.h - bm.height) / 2, bm.width, bm.height};
  cv.Picture(bm, dst);
}

}  // namespace ui
